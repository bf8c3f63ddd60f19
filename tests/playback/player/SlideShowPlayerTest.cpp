// The player core headless: messages and the end of a show, the frame step's
// restore and flush, start times, preparation, seeking and slides, the fades
// and the music scheduler on a player whose time the test sets; the
// real-time player's clocks and events thread on the test clock; the player
// window initialised without its modal run; and, under Xvfb, a show played
// full screen in the modal run with its transitions, music and a caption.
#include "framework/FontTools.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceImp.h"
#include "framework/ModuleInstance.h"
#include "framework/TempFolder.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/ClassRegistry.h"
#include "pictures/Bitmap32.h"
#include "pictures/ui/WinPntBx32.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/ModuleResources.h"
#include "platform/sound/LoopbackHttpServer.h"
#include "platform/sound/SoundFixtures.h"
#include "platform/sound/SoundSongs.h"
#include "playback/player/AskSlideShowEndFormUnit.h"
#include "playback/player/BrowserSlideShowPlayer.h"
#include "playback/player/BrowserSlideShowPlayerWindow.h"
#include "playback/player/MusicTimeline.h"
#include "playback/player/PlayerStoryboardChooser.h"
#include "playback/player/PlayerModuleLoading.h"
#include "playback/player/PlayerWindow.h"
#include "playback/player/RealTimeSlideShowPlayer.h"
#include "playback/player/SlideShowPlayer.h"
#include "playback/player/StandardSlideShowPlayer.h"
#include "playback/player/StandardSlideShowPlayerWindow.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/PicTransitions.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowPlayerProperties.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SoundLists.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/StandardSlideShowPlayerProperties.h"
#include "slideshow/VectorText.h"
#include "slideshow/VisibleSlideShowObject.h"

#include "framework/vcl/WholeFile.h"
#include "HeldMetafileHelper.h"
#include "ScopedMainThreadWakeup.h"
#include "tests/framework/vcl/MetafileWriter.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QToolBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> PlayerTestLog;

// A visible object that logs its frames, seeks and preparation steps and
// fills its rectangle of the frame (a different one per frame when given).
class TPlayerTestObject : public TVisibleSlideShowObject {
  BV_CLASS(TPlayerTestObject, TVisibleSlideShowObject)
public:
  TPlayerTestObject() = default;
  void AssignBase(TSlideShowObject* source) override {
    Inherited::AssignBase(source);
    if (source->InheritsFrom(ClassOf<TPlayerTestObject>())) {
      auto* other = static_cast<TPlayerTestObject*>(source);
      Name = other->Name;
      Areas = other->Areas;
      Stages = other->Stages;
      FailStage = other->FailStage;
    }
  }
  std::int32_t GetInitializationStageCount() override { return Stages; }
  void FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) override {
    Inherited::FillInitializationStage(target, stage);
    if (GetInitializationList() && stage >= 0)
      GetInitializationList()->Add(NewObject<TSlideShowObjectInitialization>(stage, 0, 10));
  }
  bool ExecuteInitializationStep(TBitmap32*, TSlideShowPlayerInterface*, std::int32_t key) override {
    PlayerTestLog.push_back("prepare " + Name + " " + std::to_string(key));
    return key != FailStage;
  }
  std::int32_t PlayFrame(TSlideShowPlayerInterface* player, bool last) override {
    Inherited::PlayFrame(player, last);
    ClearDirtyRects();
    PlayerTestLog.push_back((last ? "last " : "play ") + Name);
    if (!Areas.empty()) {
      const TRect area = Areas[std::min<std::size_t>(Frame++, Areas.size() - 1)];
      AddDirtyRect(area);
      if (TBitmap32* buffer = player->GetBackBuffer()) buffer->FillRectS(area, 0xFFFFFFFF);
    }
    return last ? -1 : Delay;
  }
  void SeekTo(std::int64_t t) override { PlayerTestLog.push_back("seek " + Name + " " + std::to_string(t)); }

  std::string Name;
  std::vector<TRect> Areas;
  std::int32_t Stages = -1;
  std::int32_t FailStage = -1;
  std::int32_t Delay = 40;
  std::size_t Frame = 0;
};

class TPlayerTestSequence : public TPlayerTestObject, public ICollection {
  BV_CLASS(TPlayerTestSequence, TPlayerTestObject)
  BV_INTERFACES(TPlayerTestObject, ICollection)
  BV_SLIDESHOW_OBJECT_METHODS
public:
  TPlayerTestSequence() = default;
  TSlideShowObjectList* GetChildList() override { return FChildren.get(); }
  TSlideShowObjectList* CreateChildList() override {
    if (!FChildren) FChildren.reset(NewObject<TSlideShowObjectList>(this));
    return FChildren.get();
  }

private:
  TOwnedObject<TSlideShowObjectList> FChildren;
};

class TPlayerTestParallel : public TPlayerTestSequence, public IParallelCollection {
  BV_CLASS(TPlayerTestParallel, TPlayerTestSequence)
  BV_INTERFACES(TPlayerTestSequence, IParallelCollection)
public:
  TPlayerTestParallel() = default;
};

class TPlayerTestClosed : public TPlayerTestSequence, public IUntimedCollection {
  BV_CLASS(TPlayerTestClosed, TPlayerTestSequence)
  BV_INTERFACES(TPlayerTestSequence, IUntimedCollection)
public:
  TPlayerTestClosed() = default;
};

// The player core with a time the test sets, a frame of its own, and a log
// of the operations a test stubs.
class TTestPlayer : public TSlideShowPlayer {
  BV_CLASS(TTestPlayer, TSlideShowPlayer)
public:
  TTestPlayer() {
    Buffer.SetSize(100, 100);
    Buffer.Clear(0xFF000000);
    Back.SetSize(100, 100);
    Back.Clear(0xFF000000);
  }
  std::int64_t GetShowTime() override { return ShowTime; }
  std::int64_t GetOwnMusicTime() override { return MusicTime; }
  void SetShowClock(std::int64_t t) override { ShowTime = t; }
  TBitmap32* GetBackBuffer() override { return &Buffer; }
  TBitmap32* GetBackground() override { return &Back; }
  void FlushRect(const TRect& r) override { Flushed.push_back(r); }
  void Close() override {
    PlayerTestLog.push_back("Close");
    Inherited::Close();
  }
  void Restart() override { PlayerTestLog.push_back("Restart"); }
  std::int32_t AskContinue() override {
    PlayerTestLog.push_back("Ask");
    return Answer;
  }
  void ShowEnded(bool byUser) override {
    PlayerTestLog.push_back(std::string("ShowEnded ") + (byUser ? "1" : "0"));
    if (!StubShowEnded) Inherited::ShowEnded(byUser);
  }
  void GoToTime(std::int64_t t, bool wait) override {
    PlayerTestLog.push_back("GoToTime " + std::to_string(t) + (wait ? " wait" : ""));
    Inherited::GoToTime(t, wait);
  }
  void Pause(bool force) override {
    PlayerTestLog.push_back("Pause");
    Inherited::Pause(force);
  }
  void Resume(bool step) override {
    PlayerTestLog.push_back(step ? "Step" : "Resume");
    Inherited::Resume(step);
  }

  std::int64_t ShowTime = 0;
  std::int64_t MusicTime = 0;
  TBitmap32 Buffer;
  TBitmap32 Back;
  std::vector<TRect> Flushed;
  std::int32_t Answer = 1;
  bool StubShowEnded = false;
};

// The real-time player with a window class, for the window's tests.
class TWindowTestPlayer : public TRealTimeSlideShowPlayer {
  BV_CLASS(TWindowTestPlayer, TRealTimeSlideShowPlayer)
public:
  TWindowTestPlayer() = default;
  static TPlayerWindowFormClass GetWindowClass() { return &TPlayerWindowForm::CreateForm; }
  void StartClocks(std::int64_t t) override {
    ++ClockStarts;
    Inherited::StartClocks(t);
  }
  void IdleStep() override {
    Inherited::IdleStep();
    ++Steps;
  }
  void Close() override {
    PlayerTestLog.push_back("Close");
    Inherited::Close();
  }
  void Restart() override {
    PlayerTestLog.push_back("Restart");
    Inherited::Restart();
  }
  std::int32_t AskContinue() override {
    PlayerTestLog.push_back("Ask");
    return Answer;
  }
  int ClockStarts = 0;
  int Steps = 0;
  std::int32_t Answer = 1;
};

// A player window on a screen that shows Rate frames a second.
class TRateTestWindow : public TPlayerWindowForm {
public:
  explicit TRateTestWindow(double rate) : Rate(rate) {}
  double RefreshRate() const override { return Rate; }
  double Rate;
};

std::vector<const TClass*> PlayerTestClasses() {
  return {ClassOf<TPlayerTestObject>(), ClassOf<TPlayerTestSequence>(), ClassOf<TPlayerTestParallel>(),
          ClassOf<TPlayerTestClosed>()};
}

template <class T = TPlayerTestObject>
T* PlayerItem(TSlideShowObjectList* list, const std::string& name, std::int32_t duration,
              std::int32_t offset = 0) {
  auto* obj = NewObject<T>();
  obj->Name = name;
  obj->SetDuration(duration);
  obj->SetStartOffset(offset);
  list->Add(obj);
  return obj;
}

std::vector<std::string> NamesOf(const std::vector<TSlideShowObject*>& list) {
  std::vector<std::string> names;
  for (TSlideShowObject* obj : list)
    names.push_back(obj->InheritsFrom(ClassOf<TPlayerTestObject>()) ? static_cast<TPlayerTestObject*>(obj)->Name
                                                                      : obj->ClassName());
  return names;
}

}  // namespace

class PlayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    PlayerTestLog.clear();
    for (const TClass* cls : PlayerTestClasses()) RegisterClass(cls);
    Show.reset(NewObject<TSlideShow>());
    Player.reset(NewObject<TTestPlayer>());
  }
  void TearDown() override {
    Player.reset();
    Show.reset();
    if (FSystemAcquired) ReleaseSoundSystem(true);
    for (const TClass* cls : PlayerTestClasses()) UnRegisterClass(cls);
  }
  TSlideShowObjectList* Top() { return Show->Objects(); }
  void Start() {
    Player->SetSlideShow(Show.get(), false);
    Player->StartPlayback(false, nullptr);
    Player->StartClocks(0);
    PlayerTestLog.clear();
  }
  // The shared system in pull mode: no device, mixed only when asked.
  TSoundSystem* PullSystem() {
    TSoundSystem* system = AcquireSoundSystem(false, false, 13, 32, "", 8000, false, true);
    FSystemAcquired = true;
    return system;
  }
  std::vector<std::string> Log() {
    std::vector<std::string> log;
    log.swap(PlayerTestLog);
    return log;
  }

  TOwnedObject<TSlideShow> Show;
  TOwnedObject<TTestPlayer> Player;

private:
  bool FSystemAcquired = false;
};

TEST_F(PlayerTest, MessagesOfTheWindow) {
  Player->StubShowEnded = true;
  struct Case {
    std::uint32_t Msg;
    std::intptr_t WParam, LParam;
    bool Handled;
    std::vector<std::string> Log;
  };
  for (const Case& c : {Case{256, 27, 0, true, {"ShowEnded 1"}},
                        Case{256, 115, KeyMessageAltDown, true, {"ShowEnded 1"}},
                        Case{256, 115, 0, true, {}},
                        Case{256, 'A', 0, true, {}},
                        Case{1025, 0, 0, true, {"Pause"}},
                        Case{1026, 0, 0, true, {"Resume"}},
                        Case{1027, 0, 0, true, {}},
                        Case{1033, 0, 0, true, {}},
                        Case{1029, 0, 0, true, {"Close"}},
                        Case{1040, 5000, 0, true, {"GoToTime 5000"}},
                        Case{1040, 200, 1, true, {"GoToTime 200 wait"}},
                        Case{999, 0, 0, false, {}},
                        Case{16, 0, 0, false, {}}}) {
    SCOPED_TRACE(std::to_string(c.Msg) + " " + std::to_string(c.WParam));
    EXPECT_EQ(Player->HandleMessage({c.Msg, c.WParam, c.LParam}), c.Handled);
    EXPECT_EQ(Log(), c.Log);
  }
}

TEST_F(PlayerTest, TheEndActionDecidesWhatFollowsTheEnd) {
  struct Case {
    std::uint8_t Action;
    bool ByUser, AskWhenUser;
    std::int32_t Answer;
    std::vector<std::string> Log;
  };
  const std::vector<Case> cases = {
      {0, false, true, 1, {"Restart"}},      {0, true, true, 1, {"Close"}},     {0, true, false, 1, {"Close"}},
      {1, false, true, 1, {"Close"}},        {1, true, false, 1, {"Close"}},    {2, false, true, 1, {"Ask", "Close"}},
      {3, true, true, 0, {"Ask", "Restart"}}, {2, false, false, 2, {"Ask", "Restart"}},
      {3, true, false, 0, {"Close"}},        {7, false, true, 1, {}},           {7, true, true, 1, {"Close"}},
      {7, true, false, 1, {"Close"}},
  };
  Player->SetSlideShow(Show.get(), false);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Action) + " " + std::to_string(c.ByUser) + " " + std::to_string(c.AskWhenUser));
    Show->SlideShowProperties()->EndAction = c.Action;
    Show->SlideShowProperties()->EndFlag = c.AskWhenUser;
    Player->Answer = c.Answer;
    Player->Closing = false;
    Player->TSlideShowPlayer::ShowEnded(c.ByUser);
    EXPECT_EQ(Log(), c.Log);
  }
  // Once closing, the end is not handled again.
  Player->TSlideShowPlayer::ShowEnded(true);
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

TEST_F(PlayerTest, AFrameRestoresWhatTheLastOneDrewAndFlushesBoth) {
  auto* a = PlayerItem(Top(), "a", 10000);
  a->Areas = {Rect(10, 10, 20, 20), Rect(30, 30, 40, 40)};
  Start();
  // The first step finds nothing on screen yet and takes "a" into play.
  Player->IdleStep();
  ASSERT_EQ(NamesOf(Player->PlayingObjects), std::vector<std::string>{"a"});
  Player->IdleStep();
  EXPECT_EQ(Player->Buffer.Pixel(15, 15), 0xFFFFFFFFu);
  Player->Flushed.clear();
  Player->ShowTime = 40;
  Player->IdleStep();
  EXPECT_EQ(Player->Buffer.Pixel(15, 15), 0xFF000000u);
  EXPECT_EQ(Player->Buffer.Pixel(35, 35), 0xFFFFFFFFu);
  ASSERT_EQ(Player->Flushed.size(), 2u);
  EXPECT_EQ(Player->Flushed[0], Rect(10, 10, 20, 20));
  EXPECT_EQ(Player->Flushed[1], Rect(30, 30, 40, 40));
  EXPECT_EQ(Log(), (std::vector<std::string>{"play a", "play a"}));
}

TEST_F(PlayerTest, AnEmptyShowEndsOnceItsTimeHasPassed) {
  Show->SlideShowProperties()->EndAction = 1;
  Start();
  Player->IdleStep();
  EXPECT_EQ(Log(), std::vector<std::string>{});
  Player->ShowTime = 1;
  Player->IdleStep();
  EXPECT_EQ(Log(), (std::vector<std::string>{"ShowEnded 0", "Close"}));
  EXPECT_TRUE(Player->Closing);
}

TEST_F(PlayerTest, StartTimesFollowTheCollections) {
  PlayerItem(Top(), "a", 5000);
  PlayerItem(Top(), "b", 3000);
  auto* p = PlayerItem<TPlayerTestParallel>(Top(), "p", 3000);
  PlayerItem(p->CreateChildList(), "p1", 2000, 0);
  auto* p2 = PlayerItem<TPlayerTestSequence>(p->GetChildList(), "p2", 2000, 1000);
  PlayerItem(p2->CreateChildList(), "p2a", 500);
  PlayerItem(p2->GetChildList(), "p2b", 500);
  auto* s = PlayerItem<TPlayerTestSequence>(Top(), "s", 2000);
  PlayerItem(s->CreateChildList(), "s1", 1000);
  PlayerItem(s->GetChildList(), "s2", 1000);
  auto* off = PlayerItem(Top(), "off", 9000);
  off->SetActive(false);
  auto* c = PlayerItem<TPlayerTestClosed>(Top(), "c", 4000);
  PlayerItem(c->CreateChildList(), "c1", 1000, 300);
  PlayerItem(c->GetChildList(), "c2", 1000);
  Start();
  std::vector<std::tuple<std::string, std::int32_t>> starts;
  for (TSlideShowObject* obj = Show->GetNextObject(nullptr); obj; obj = Show->GetNextObject(obj)) {
    auto* item = static_cast<TPlayerTestObject*>(obj);
    if (item->GetActive()) starts.emplace_back(item->Name, item->GetStartTime());
  }
  using S = std::tuple<std::string, std::int32_t>;
  EXPECT_EQ(starts, (std::vector<S>{S{"a", 0}, S{"b", 5000}, S{"p", 8000}, S{"p1", 8000}, S{"p2", 9000},
                                    S{"p2a", 9000}, S{"p2b", 9500}, S{"s", 11000}, S{"s1", 11000},
                                    S{"s2", 12000}, S{"c", 13000}, S{"c1", 13000}, S{"c2", 13000}}));
}

TEST_F(PlayerTest, ObjectsArePreparedAheadAndAFailingStepDropsOnlyItsObject) {
  auto* a = PlayerItem(Top(), "a", 5000);
  a->Stages = 1;
  a->FailStage = 1;
  auto* b = PlayerItem(Top(), "b", 5000);
  b->Stages = 0;
  PlayerItem(Top(), "later", 5000)->Stages = 0;
  Player->Properties->LookAheadTime = 9000;
  Player->SetSlideShow(Show.get(), false);
  Player->StartPlayback(false, nullptr);
  // Without a limit everything within the look-ahead time is prepared; the
  // object starting at 10000 lies beyond it.
  EXPECT_EQ(Log(), (std::vector<std::string>{"prepare a 0", "prepare b 0", "prepare a 1"}));
  EXPECT_EQ(NamesOf(Player->PendingObjects), std::vector<std::string>{"b"});
  Player->IdleStep();
  EXPECT_EQ(NamesOf(Player->PlayingObjects), std::vector<std::string>{});
  // Time passes: "later" comes within reach; a budget of 0 prepares only
  // what is due.
  Player->ShowTime = 5000;
  Player->IdleStep();
  Player->IdleStep();
  EXPECT_EQ(NamesOf(Player->PlayingObjects), std::vector<std::string>{"b"});
  EXPECT_EQ(NamesOf(Player->PendingObjects), std::vector<std::string>{"later"});
  Player->ShowTime = 10000;
  Player->IdleStep();
  Player->IdleStep();
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "prepare later 0"), log.end());
  EXPECT_EQ(std::count(log.begin(), log.end(), "play a"), 0);
}

TEST_F(PlayerTest, WhileNothingIsOnScreenTheNextObjectPreparesAhead) {
  auto* early = PlayerItem(Top(), "early", 5000);
  auto* next = PlayerItem(Top(), "next", 5000);
  next->Stages = 1;
  Player->Properties->LookAheadTime = 4000;
  Start();
  // "early" ends itself before its time is over; "next" comes within reach
  // at 1000, and with nothing on screen the 4 s until it starts are free for
  // preparing it.
  early->Finish();
  Player->ShowTime = 1000;
  Player->IdleStep();
  Player->IdleStep();
  EXPECT_TRUE(Player->PlayingObjects.empty());
  EXPECT_EQ(NamesOf(Player->PendingObjects), std::vector<std::string>{"next"});
  EXPECT_TRUE(next->IsInitialized());
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "prepare next 1"), log.end());
}

namespace {

// Pictures in a folder: a and c, plain colours; b, an orange metafile whose
// drawing a held helper keeps waiting.
struct TLateMetafilePictures {
  explicit TLateMetafilePictures(const TTempFolder& folder) {
    const auto png = [&](const std::string& name, QRgb colour) {
      QImage image(40, 30, QImage::Format_RGB32);
      image.fill(colour);
      const std::string path = folder / name;
      image.save(QString::fromStdString(path), "PNG");
      return path;
    };
    A = png("a.png", 0xFFFF0000);
    C = png("c.png", 0xFF0000FF);
    metafile_writer::TWmfWriter wmf(160, 120);
    wmf.Pen(metafile_writer::ColorRef(240, 120, 0)).Brush(metafile_writer::ColorRef(240, 120, 0));
    B = folder / "b.wmf";
    std::ofstream(B, std::ios::binary) << wmf.Rectangle(0, 0, 160, 120).DeleteObjects().Bytes();
  }
  std::string A, B, C;
};

TPicSlideShowObject* AddPlayerPicture(TSlideShowObjectList* list, const std::string& file, std::int32_t duration) {
  auto* picture = NewObject<TPicSlideShowObject>();
  picture->SetFileName(file);
  picture->SetDuration(duration);
  list->Add(picture);
  return picture;
}

bool PlayerListHolds(const std::vector<TSlideShowObject*>& list, TSlideShowObject* obj) {
  return std::find(list.begin(), list.end(), obj) != list.end();
}

}  // namespace

// A player that reads aside never waits for a picture's file or a metafile's
// drawing in its steps: they are read and drawn on a worker ahead of their
// time. While the metafile's drawing is late, the show clock stands at its
// start: the picture before it stays on screen (however far the clock would
// have run), and once the drawing is there the metafile gets its whole time.
TEST_F(PlayerTest, TheNextObjectWaitsForItsDrawingWhileThePictureBeforeItStays) {
  TTempFolder folder;
  THeldMetafileHelper helper(folder.Path());
  if (!helper.IsValid()) GTEST_SKIP() << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  const TLateMetafilePictures files(folder);
  TPicSlideShowObject* a = AddPlayerPicture(Top(), files.A, 1000);
  TPicSlideShowObject* b = AddPlayerPicture(Top(), files.B, 1000);
  TPicSlideShowObject* c = AddPlayerPicture(Top(), files.C, 1000);
  Player->ReadsAside = true;
  helper.Hold();
  Start();
  // Steps until the condition holds: each a frame step at the time the
  // test sets, the readings' deliveries drained in between.
  const auto stepUntil = [&](const std::function<bool()>& condition) {
    return WaitDrainingFor(
        [&] {
          Player->IdleStep();
          return condition();
        },
        std::chrono::seconds(60));
  };
  ASSERT_TRUE(stepUntil([&] { return PlayerListHolds(Player->PlayingObjects, a) && helper.Waiting() == 1; }));
  EXPECT_EQ(Player->ShowTime, 0);
  // The clock runs on past the metafile's start, and then far past it.
  for (const std::int64_t t : {1001, 1500, 2500, 5000}) {
    SCOPED_TRACE(t);
    Player->ShowTime = t;
    Player->IdleStep();
    EXPECT_TRUE(Player->ClockHeld);
    EXPECT_EQ(Player->ShowTime, 1000) << "the clock stands at the metafile's start";
    EXPECT_EQ(Player->PlayingObjects, std::vector<TSlideShowObject*>{a}) << "the picture before it stays";
    EXPECT_TRUE(PlayerListHolds(Player->PendingObjects, b));
    EXPECT_EQ(helper.Waiting(), 1) << "a step waited for the drawing";
  }
  helper.Release();
  // The show goes on once the drawing is there, from the metafile's start,
  // the picture before it on screen until then.
  ASSERT_TRUE(stepUntil([&] {
    if (PlayerListHolds(Player->PlayingObjects, b)) return true;
    EXPECT_TRUE(PlayerListHolds(Player->PlayingObjects, a));
    return false;
  }));
  EXPECT_EQ(Player->ShowTime, 1000);
  EXPECT_FALSE(Player->ClockHeld);
  ASSERT_NE(b->GetBitmap(), nullptr);
  EXPECT_FALSE(b->GetLoadFailed());
  EXPECT_EQ(b->GetBitmap()->Pixel(50, 50), 0xFFF07800u) << "the metafile's drawing, placed";
  // Its whole second, then the next picture.
  Player->ShowTime = 2000;
  Player->IdleStep();
  EXPECT_TRUE(PlayerListHolds(Player->PlayingObjects, b));
  EXPECT_FALSE(PlayerListHolds(Player->PlayingObjects, a));
  ASSERT_TRUE(stepUntil([&] {
    if (!Player->ClockHeld) Player->ShowTime = 2001;
    return Player->PlayingObjects == std::vector<TSlideShowObject*>{c};
  }));
  Player->StopPlayback();
}

// A drawing nobody waits for any more is stopped, its helper killed: when
// the show stops and when a seek past the object drops it. The seek plays
// on without waiting for it. (The show clock itself never runs past a late
// object: it stands at the object's start.)
TEST_F(PlayerTest, ADrawingOfADroppedObjectIsStopped) {
  TTempFolder folder;
  THeldMetafileHelper helper(folder.Path());
  if (!helper.IsValid()) GTEST_SKIP() << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  const TLateMetafilePictures files(folder);
  TPicSlideShowObject* a = AddPlayerPicture(Top(), files.A, 1000);
  AddPlayerPicture(Top(), files.B, 1000);
  TPicSlideShowObject* c = AddPlayerPicture(Top(), files.C, 60000);
  Player->ReadsAside = true;
  const auto stepUntil = [&](const std::function<bool()>& condition) {
    return WaitDrainingFor(
        [&] {
          Player->IdleStep();
          return condition();
        },
        std::chrono::seconds(60));
  };
  struct Case {
    const char* Name;
    std::function<void()> Drop;
    bool PlaysOn;
  };
  const Case cases[] = {
      {"stop", [&] { Player->StopPlayback(); }, false},
      {"seek past it", [&] { Player->GoToObject(c, false); }, true},
  };
  int killed = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    helper.Hold();
    Start();
    ASSERT_TRUE(stepUntil([&] { return PlayerListHolds(Player->PlayingObjects, a) && helper.Waiting() == 1; }));
    test.Drop();
    ++killed;
    EXPECT_TRUE(stepUntil([&] { return helper.Killed() == killed && helper.Waiting() == 0; }))
        << "the drawing ran on";
    if (test.PlaysOn) {
      EXPECT_TRUE(stepUntil([&] { return Player->PlayingObjects == std::vector<TSlideShowObject*>{c}; }));
      EXPECT_FALSE(Player->ClockHeld);
      EXPECT_EQ(Player->ShowTime, 2000);
    }
    Player->StopPlayback();
    helper.Release();
  }
}

TEST_F(PlayerTest, AnObjectAskingForFramesAtOnceLeavesNoTimeForPreparing) {
  PlayerItem(Top(), "entering", 5000)->Delay = -1;
  auto* next = PlayerItem(Top(), "next", 5000);
  next->Stages = 1;
  Player->Properties->LookAheadTime = 4000;
  Start();
  // "next" is in reach, but "entering" answers -1 (a transition runs): the
  // next frame is due at once, so "next" waits for a calmer frame.
  Player->ShowTime = 1000;
  Player->IdleStep();
  Player->IdleStep();
  EXPECT_EQ(NamesOf(Player->PendingObjects), std::vector<std::string>{"next"});
  EXPECT_FALSE(next->IsInitialized());
  EXPECT_EQ(Player->FrameStep(), 0);
}

TEST_F(PlayerTest, SeekingIntoAParallelCollectionTakesItsRunningChildren) {
  PlayerItem(Top(), "a", 4000);
  auto* p = PlayerItem<TPlayerTestParallel>(Top(), "p", 6000);
  PlayerItem(p->CreateChildList(), "p1", 6000, 0);
  PlayerItem(p->GetChildList(), "p2", 1000, 1000);
  auto* p3 = PlayerItem(p->GetChildList(), "p3", 3000, 3000);
  PlayerItem(Top(), "z", 1000);
  Start();
  Player->GoToTime(7500, true);
  EXPECT_EQ(NamesOf(Player->PlayingObjects), (std::vector<std::string>{"p", "p1", "p3"}));
  EXPECT_EQ(Player->ShowTime, 7500);
  std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "seek p3 7500"), log.end());

  // Starting from a child in the middle collects every child not yet ended.
  TOwnedObject<TTestPlayer> second(NewObject<TTestPlayer>());
  second->SetSlideShow(Show.get(), false);
  second->StartPlayback(false, p3);
  EXPECT_EQ(second->ShowTime, 7000);
  second->IdleStep();
  EXPECT_EQ(NamesOf(second->PlayingObjects), (std::vector<std::string>{"p", "p1", "p3"}));
  second->StopPlayback();
}

TEST_F(PlayerTest, NextSlideWhilePausedPlaysOneSlide) {
  PlayerItem(Top(), "a", 5000);
  PlayerItem(Top(), "b", 5000);
  PlayerItem(Top(), "c", 5000);
  Start();
  Player->IdleStep();
  Player->Pause(false);
  Player->NextSlide(false);
  EXPECT_EQ(Player->ShowTime, 5000);
  EXPECT_EQ(Player->PauseAt, 9999);
  EXPECT_TRUE(Player->Paused);
  EXPECT_TRUE(Player->Stepping);
  EXPECT_EQ(NamesOf(Player->PlayingObjects), std::vector<std::string>{"b"});
  Player->ShowTime = 9000;
  Player->IdleStep();
  EXPECT_TRUE(Player->Stepping);
  Player->ShowTime = 9999;
  Player->IdleStep();
  EXPECT_FALSE(Player->Stepping);
  EXPECT_TRUE(Player->Paused);
  EXPECT_EQ(NamesOf(Player->PlayingObjects), std::vector<std::string>{"b"});
  // Back: the slide before "b" is "a"; after it, "b" again.
  Player->PreviousSlide();
  EXPECT_EQ(Player->ShowTime, 0);
  EXPECT_EQ(Player->PauseAt, 4999);
}

TEST_F(PlayerTest, StartingPausedPlaysTheFirstSlide) {
  PlayerItem(Top(), "a", 5000);
  PlayerItem(Top(), "b", 5000);
  Player->StartPaused = true;
  Start();
  EXPECT_TRUE(Player->Paused);
  EXPECT_TRUE(Player->Stepping);
  EXPECT_EQ(Player->PauseAt, 4999);
}

TEST_F(PlayerTest, ThePlayerLeavesTheCallersDocumentAsItWas) {
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) PlayerItem(Top(), name, 1000);
  Show->SlideShowProperties()->Shuffle = true;
  Show->MusicProperties()->PlayList->Add(NewObject<TMusicPlayListItem>());
  Player->SetSlideShow(Show.get(), false);
  // A shuffled show plays a copy.
  EXPECT_TRUE(Player->OwnsSlideShow);
  EXPECT_NE(Player->SlideShow, Show.get());
  Player->SetSlideShow(nullptr, false);
  Show->SlideShowProperties()->Shuffle = false;
  Start();
  // The closing fade follows the show's objects while it plays, and goes.
  ASSERT_EQ(Top()->GetCount(), 7);
  EXPECT_EQ(Top()->Items(6), Player->ClosingObject);
  EXPECT_EQ(Player->ClosingObject->GetDuration(), 2000);
  Player->StopPlayback();
  EXPECT_EQ(Top()->GetCount(), 6);
  EXPECT_EQ(Player->ClosingObject, nullptr);
}

TEST_F(PlayerTest, FontsComeFromTheFolderBesideTheShowFile) {
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(font)) GTEST_SKIP() << "needs fonts-dejavu-core";
  TTempFolder folder;
  std::filesystem::create_directory(folder.Path() + "Fonts");
  std::filesystem::copy_file(font, folder.Path() + "Fonts/Show.ttf");
  std::ofstream(folder.Path() + "Fonts/readme.txt") << "no font";
  PlayerItem(Top(), "a", 1000);
  Start();
  // A show without a file name has no folder to look in.
  EXPECT_TRUE(Player->Fonts.empty());
  Player->StopPlayback();
  Show->SetFileName(folder.Path() + "show.bvs");
  Start();
  EXPECT_EQ(Player->Fonts.size(), 1u);
  Player->StopPlayback();
  // They stay until the next start or the player's end.
  EXPECT_EQ(Player->Fonts.size(), 1u);
  // A show opened through a symbolic link from elsewhere finds them beside
  // the file the link points to.
  TTempFolder elsewhere;
  std::ofstream(folder.Path() + "show.bvs") << "";
  std::filesystem::create_symlink(folder.Path() + "show.bvs", elsewhere.Path() + "link.bvs");
  Show->SetFileName(elsewhere.Path() + "link.bvs");
  Start();
  EXPECT_EQ(Player->Fonts.size(), 1u);
  Player->StopPlayback();
}

// A font file under a family no installed font has: DejaVu Serif renamed
// in its name table (same lengths, so nothing moves).
std::string RenamedSerifFont(const std::string& family, const std::string& postScriptName) {
  std::string bytes = ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
  const auto replaceAll = [&bytes](const std::string& from, const std::string& to) {
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
      bytes.replace(at, from.size(), to);
  };
  const auto utf16 = [](const std::string& text) {
    std::string wide;
    for (char c : text) wide += std::string{'\0', c};
    return wide;
  };
  replaceAll("DejaVu Serif", family);
  replaceAll(utf16("DejaVu Serif"), utf16(family));
  replaceAll("DejaVuSerif", postScriptName);
  replaceAll(utf16("DejaVuSerif"), utf16(postScriptName));
  return bytes;
}

// The pixels of a text drawn in the family.
std::vector<TColor32> TextDrawing(const std::string& family) {
  TVectorText text;
  text.SetFontName(family);
  text.GetFont().SetHeight(-40);
  text.SetText("Hamburgefonstiv");
  TBitmap32 canvas;
  canvas.SetSize(420, 60);
  canvas.Clear(clBlack32);
  text.Draw(0, 0, false, 0, &canvas);
  std::vector<TColor32> pixels;
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) pixels.push_back(canvas.Pixel(x, y));
  return pixels;
}

// A text in a family that only the show's "Fonts" folder holds matches that
// family and draws with it, for a show opened directly and through a
// symbolic link from elsewhere; at the player's end the family is gone from
// the match again. Through the link the fonts come font by font, as its
// pictures do: those of the "Fonts" folder beside the link, and those beside
// the show it points to that the link's folder lacks (a file of the same
// name beside the link stands in for the one at the target).
TEST_F(PlayerTest, TheShowsOwnFontIsTheOneItsTextsDrawWith) {
  if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf") ||
      MatchFontFamily("DejaVu Serif", 0) != "DejaVu Serif")
    GTEST_SKIP() << "needs fonts-dejavu-core";
  const std::string family = "Brisvue Show";
  const std::string besideLink = "Brisvue Link";
  const std::string sameNameNear = "Brisvue Near";
  const std::string sameNameAway = "Brisvue Away";
  const std::vector<TColor32> serif = TextDrawing("DejaVu Serif");
  for (const std::string& name : {family, besideLink, sameNameNear, sameNameAway}) {
    ASSERT_NE(MatchFontFamily(name, 0), name) << "the family is installed: " << name;
    ASSERT_NE(TextDrawing(name), serif) << name;
  }

  for (const bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "through a symbolic link" : "directly");
    TTempFolder folder;
    TTempFolder elsewhere;
    std::filesystem::create_directory(folder.Path() + "Fonts");
    std::ofstream(folder.Path() + "Fonts/Show.ttf", std::ios::binary) << RenamedSerifFont(family, "BrisvueShow");
    std::ofstream(folder.Path() + "Fonts/Same.ttf", std::ios::binary) << RenamedSerifFont(sameNameAway, "BrisvueAway");
    std::ofstream(folder.Path() + "show.bvs") << "";
    std::filesystem::create_directory(elsewhere.Path() + "Fonts");
    std::ofstream(elsewhere.Path() + "Fonts/Link.ttf", std::ios::binary) << RenamedSerifFont(besideLink, "BrisvueLink");
    std::ofstream(elsewhere.Path() + "Fonts/Same.ttf", std::ios::binary) << RenamedSerifFont(sameNameNear, "BrisvueNear");
    std::filesystem::create_symlink(folder.Path() + "show.bvs", elsewhere.Path() + "link.bvs");
    Show->SetFileName(throughLink ? elsewhere.Path() + "link.bvs" : folder.Path() + "show.bvs");
    PlayerItem(Top(), "a", 1000);
    Start();
    const std::vector<std::pair<std::string, bool>> drawn = {
        {family, true}, {besideLink, throughLink}, {sameNameNear, throughLink}, {sameNameAway, !throughLink}};
    for (const auto& [name, own] : drawn) {
      SCOPED_TRACE(name);
      EXPECT_EQ(MatchFontFamily(name, 0) == name, own);
      EXPECT_EQ(TextDrawing(name) == serif, own);
    }
    Player->StopPlayback();
    Player.reset(NewObject<TTestPlayer>());
    for (const auto& [name, own] : drawn) EXPECT_NE(MatchFontFamily(name, 0), name) << name;
  }
}

TEST_F(PlayerTest, ListFadesFollowTheMusicTime) {
  TSoundSystem* system = PullSystem();
  Player->SetSlideShow(Show.get(), false);
  // Events run from the start of the clocks on.
  Player->FadeMusic(0, 1000);
  Player->ProcessHighPriorityEvents();
  EXPECT_EQ(Player->MusicFadeEvent->FadeStart, -1);
  Player->StartClocks(0);
  Player->ProcessHighPriorityEvents();
  Player->MusicTime = 250;
  Player->ProcessHighPriorityEvents();
  EXPECT_EQ(system->MusicList->Volume, 191);
  Player->MusicTime = 1000;
  Player->ProcessHighPriorityEvents();
  EXPECT_EQ(system->MusicList->Volume, 0);
  EXPECT_FALSE(Player->HighPriorityEvents.Contains(Player->MusicFadeEvent));
  // A fade of length 0 is there on its first run; one of both lists replaces
  // both others.
  Player->FadeSounds(100, 0);
  Player->ProcessHighPriorityEvents();
  EXPECT_EQ(system->SoundList->Volume, 100);
  Player->FadeAll(255, 0);
  EXPECT_EQ(Player->MusicFadeEvent, nullptr);
  Player->ProcessHighPriorityEvents();
  EXPECT_EQ(system->SoundList->Volume, 255);
  EXPECT_EQ(system->MusicList->Volume, 255);
  Player->StopPlayback();
  EXPECT_EQ(Player->SoundFadeEvent, nullptr);
  EXPECT_EQ(Player->HighPriorityEvents.Count(), 0u);
}

// Play-list items whose stored positions lie far apart: the timeline's
// starts saturate instead of overflowing.
TEST_F(PlayerTest, TheMusicTimelineSaturatesForPositionsFarApart) {
  TMusicPlayList* list = Show->MusicProperties()->PlayList.get();
  for (int i = 0; i < 3; ++i) {
    auto* item = NewObject<TMusicPlayListItem>();
    item->Length = 1000;
    item->StartPosition = -2000000000;
    item->EndPosition = 2000000000;
    list->Add(item);
  }
  Player->SetSlideShow(Show.get(), false);
  Player->BuildMusicTimeline();
  auto startOf = [&](int i) {
    return static_cast<TBackgroundMusicRuntimeData*>(list->GetItem(i)->RuntimeData.get())->TimelineStart;
  };
  EXPECT_EQ(startOf(0), 0);
  EXPECT_EQ(startOf(1), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(startOf(2), std::numeric_limits<std::int32_t>::max());
}

TEST_F(PlayerTest, TheMusicTimelineStartsFadesAndEndsTheItems) {
  TSoundSystem* system = PullSystem();
  TTempFolder folder;
  const std::string tone = WriteToneWav(folder, "tone.wav", 8000, 1, 6000);
  TMusicProperties* music = Show->MusicProperties();
  music->MusicVolume = 128;
  music->LoopPlayList = false;
  auto addItem = [&](std::int32_t delay, std::int32_t end, std::int32_t gap, std::int32_t fadeIn, std::int32_t fadeOut) {
    auto* item = NewObject<TMusicPlayListItem>();
    item->FileName = tone;
    item->Volume = 200;
    item->Delay = delay;
    item->EndPosition = end;
    item->Gap = gap;
    item->FadeIn = fadeIn;
    item->FadeOut = fadeOut;
    music->PlayList->Add(item);
    return item;
  };
  TMusicPlayListItem* first = addItem(1000, 5000, 500, 0, 0);
  TMusicPlayListItem* second = addItem(0, 3000, 1000, 2000, 1000);
  Start();
  auto* firstData = static_cast<TBackgroundMusicRuntimeData*>(first->RuntimeData.get());
  auto* secondData = static_cast<TBackgroundMusicRuntimeData*>(second->RuntimeData.get());
  EXPECT_EQ(firstData->TimelineStart, 1000);
  EXPECT_EQ(secondData->TimelineStart, 6500);
  auto at = [&](std::int64_t t) {
    Player->MusicTime = t;
    Player->ProcessHighPriorityEvents();
  };
  at(0);
  EXPECT_FALSE(first->Sound && first->Sound->IsPlaying());
  // Without a fade-in at once at music volume × item volume.
  at(1000);
  ASSERT_TRUE(first->Sound);
  EXPECT_EQ(first->Sound->Volume, 100);
  EXPECT_EQ(system->MusicList->GetCount(), 1);
  EXPECT_EQ(music->PlayList->CurrentIndex, 0);
  // The first ends; the second fades in from silence.
  at(6000);
  EXPECT_FALSE(first->Sound);
  at(6500);
  ASSERT_TRUE(second->Sound);
  EXPECT_EQ(second->Sound->Volume, 0);
  EXPECT_TRUE(secondData->FadeInActive);
  // The fade counts from its first run.
  at(6600);
  at(7100);
  EXPECT_EQ(second->Sound->Volume, 25);
  // Its fade-out is due before the fade-in ends: it replaces it.
  at(8500);
  EXPECT_FALSE(secondData->FadeInActive);
  EXPECT_TRUE(secondData->FadeOutActive);
  ASSERT_NE(secondData->FadeEvent, nullptr);
  EXPECT_EQ(secondData->FadeEvent->TargetVolume, 0);
  at(9500);
  EXPECT_FALSE(second->Sound);
  // Not repeating: past the list's length the scheduler is done.
  at(9600);
  EXPECT_EQ(Player->HighPriorityEvents.Count(), 0u);
  at(10500);
  EXPECT_EQ(system->MusicList->GetCount(), 0);
  Player->StopPlayback();
}

TEST_F(PlayerTest, ARepeatingPlayListStartsOverAtItsLength) {
  PullSystem();
  TTempFolder folder;
  TMusicProperties* music = Show->MusicProperties();
  auto* item = NewObject<TMusicPlayListItem>();
  item->FileName = WriteToneWav(folder, "tone.wav", 8000, 1, 3000);
  item->EndPosition = 2000;
  music->PlayList->Add(item);
  Start();
  auto at = [&](std::int64_t t) {
    Player->MusicTime = t;
    Player->ProcessHighPriorityEvents();
  };
  at(100);
  ASSERT_TRUE(item->Sound);
  // Its curve's time origin: the music time at which it would have started.
  EXPECT_EQ(item->Sound->StartOffset, 0);
  at(2050);
  ASSERT_TRUE(item->Sound);
  EXPECT_EQ(item->Sound->StartOffset, 2000);
  Player->StopPlayback();
}

// --- sound beside the pictures, music of unknown length, slow sources ---

namespace {

// Collects the peak of every buffer the pull-mode mixer makes.
struct TPlayerMixPeaks {
  std::vector<int> Peaks;
  static void* Take(void*, void* buffer, int length, void* param) {
    const auto* samples = static_cast<const std::int16_t*>(buffer);
    int peak = 0;
    for (int i = 0; i < length * 2; ++i) peak = std::max(peak, std::abs(int(samples[i])));
    static_cast<TPlayerMixPeaks*>(param)->Peaks.push_back(peak);
    return buffer;
  }
  int Last() const { return Peaks.empty() ? 0 : Peaks.back(); }
};

// Listens to the shared system's mix until the test ends.
class TPlayerMixListener {
public:
  explicit TPlayerMixListener(TSoundSystem* system) : FLibrary(system->GetFMOD()->Library()) {
    FUnit = FLibrary->FSOUND_DSP_Create(&TPlayerMixPeaks::Take, 900, &Mix);
    FLibrary->FSOUND_DSP_SetActive(FUnit, true);
  }
  ~TPlayerMixListener() { FLibrary->FSOUND_DSP_Free(FUnit); }
  TPlayerMixListener(const TPlayerMixListener&) = delete;
  TPlayerMixListener& operator=(const TPlayerMixListener&) = delete;
  TPlayerMixPeaks Mix;

private:
  TSoundLibrary* FLibrary;
  TSoundHandle FUnit = 0;
};

std::string WritePlayerPicture(const TTempFolder& folder, const std::string& name) {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(0xFFFF0000);
  const std::string path = folder / name;
  image.save(QString::fromStdString(path), "PNG");
  return path;
}

std::uint8_t OpenStateOf(TMusicPlayList* list, TMusicPlayListItem* item) {
  list->Lock();
  auto* data = static_cast<TBackgroundMusicRuntimeData*>(item->RuntimeData.get());
  const std::uint8_t state = data ? data->OpenState : std::uint8_t(mosNone);
  list->Unlock();
  return state;
}

bool SoundListHolds(TSoundSystem* system, TSlideShowSound* sound) {
  IPtr<ISoundListLock> lock = system->LockSoundLists();
  TSoundList* list = lock->GetSoundList();
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->GetSound(i) == sound) return true;
  return false;
}

}  // namespace

// A picture with a sound of its own (the composite, as F9 makes it with file
// names for a picture with a WAV of the same name): the player builds its
// sound part, prepares it beside it, plays it in the sound list while the
// picture shows (the mix is not silent) and stops it at the end.
TEST_F(PlayerTest, ACompositePlaysItsSoundPartBesideThePicture) {
  TSoundSystem* system = PullSystem();
  TTempFolder folder;
  WriteToneWav(folder, "rot.wav", 8000, 1, 1000);
  auto* composite = NewObject<TPicTextSoundCompositeSlideShowObject>();
  composite->SetFileName(WritePlayerPicture(folder, "rot.png"));
  composite->SetTransition(nullptr);
  ASSERT_EQ(composite->SoundLength, 1000) << "the WAV beside the picture";
  Top()->Add(composite);
  TPlayerMixListener listener(system);
  Start();
  ASSERT_EQ(Player->PendingObjects.size(), 2u);
  TSlideShowObject* part = Player->PendingObjects[0] == composite ? Player->PendingObjects[1] : Player->PendingObjects[0];
  ASSERT_TRUE(part->InheritsFrom(ClassOf<TSoundSlideShowObject>()));
  auto* sound = static_cast<TSoundSlideShowObject*>(part);
  int loudest = 0;
  bool listed = false;
  // The sound plays between the music's two duck fades (300 ms each).
  for (std::int64_t t = 0; t <= 1500; t += 25) {
    Player->ShowTime = t;
    Player->IdleStep();
    system->Update();
    if (t >= 400 && t <= 1200) {
      ASSERT_EQ(Player->PlayingObjects.size(), 2u) << t;
      listed = listed || (sound->GetSound() && SoundListHolds(system, sound->GetSound()));
      loudest = std::max(loudest, listener.Mix.Last());
    }
  }
  EXPECT_TRUE(listed);
  EXPECT_GT(loudest, 10000) << "the mix is silent";
  Player->ShowTime = 1700;
  Player->IdleStep();
  EXPECT_TRUE(Player->PlayingObjects.empty());
  EXPECT_EQ(system->SoundList->GetCount(), 0);
  Player->StopPlayback();
}

// Background music whose length the file does not tell (a MIDI song, a
// tracker module, a web stream that sends no length), as the only item and
// after another: it is heard until its sound ends by itself, and then the
// list goes on (it repeats: the first item again).
TEST_F(PlayerTest, MusicOfUnknownLengthPlaysUntilItsSoundEnds) {
  if (GeneralMidiSoundFont().empty()) GTEST_SKIP() << "fluid-soundfont-gm is missing";
  TSoundSystem* system = PullSystem();
  TTempFolder folder;
  // A WAV whose header gives no size, sent without a length.
  std::string stream = ReadWholeFile(WriteToneWav(folder, "stream.wav", 8000, 1, 700, 330.0));
  for (std::size_t at : {std::size_t(4), std::size_t(40)}) stream.replace(at, 4, "\xFF\xFF\xFF\xFF");
  TLoopbackHttpServer server(stream, {.WithLength = false});
  struct Source {
    const char* Name;
    std::string File;
  };
  const Source sources[] = {{"MIDI", folder.Write("song.mid", TinyMidi())},
                            {"module", folder.Write("song.mod", TinyModule())},
                            {"web", server.Address("/stream.wav")}};
  const std::string lead = WriteToneWav(folder, "lead.wav", 8000, 1, 500);
  PlayerItem(Top(), "a", 600000);
  TMusicPlayList* list = Show->MusicProperties()->PlayList.get();
  for (const Source& source : sources)
    for (bool second : {false, true}) {
      SCOPED_TRACE(std::string(source.Name) + (second ? " as the second item" : " as the only item"));
      // The song's own length: until a library of its own stops playing it.
      std::int64_t own = 700;
      if (std::string(source.Name) != "web") {
        TSoundLibrary reference;
        reference.FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME);
        reference.FSOUND_SetBufferSize(25);
        ASSERT_TRUE(reference.FSOUND_Init(8000, 4, FSOUND_INIT_NONREALTIME));
        const TSoundHandle song = reference.FMUSIC_LoadSong(source.File);
        ASSERT_TRUE(reference.FMUSIC_PlaySong(song));
        for (own = 0; reference.FMUSIC_IsPlaying(song) && own < 60000; own += 25) reference.FSOUND_Update();
      }
      list->Clear();
      TMusicPlayListItem* first = nullptr;
      if (second) {
        first = NewObject<TMusicPlayListItem>();
        first->FileName = lead;
        first->Gap = 200;
        list->Add(first);
      }
      auto* unknown = NewObject<TMusicPlayListItem>();
      unknown->FileName = source.File;
      list->Add(unknown);
      Start();
      TPlayerMixListener listener(system);
      std::vector<std::int64_t> unknownSounds, firstSounds;
      int loudest = 0;
      for (std::int64_t t = 0; t <= (second ? 700 : 0) + 2 * own + 600; t += 25) {
        Player->ShowTime = Player->MusicTime = t;
        Player->IdleStep();
        // A web item joins once its opener is done: wait for it, not for the clock.
        for (int wait = 0; wait < 5000 && OpenStateOf(list, unknown) == mosOpening; ++wait)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        system->Update();
        if (unknown->Sound && unknown->Sound->IsPlaying()) {
          unknownSounds.push_back(t);
          loudest = std::max(loudest, listener.Mix.Last());
        }
        if (first && first->Sound && first->Sound->IsPlaying()) firstSounds.push_back(t);
      }
      Player->StopPlayback();
      ASSERT_FALSE(unknownSounds.empty()) << "never heard";
      EXPECT_GT(loudest, 1000) << "silent";
      // The first stretch: from its place in the list to its sound's end.
      const std::int64_t start = second ? 700 : 0;
      EXPECT_NEAR(double(unknownSounds.front()), double(start), 25);
      std::size_t stretch = 1;
      while (stretch < unknownSounds.size() && unknownSounds[stretch] == unknownSounds[stretch - 1] + 25) ++stretch;
      EXPECT_NEAR(double(stretch * 25), double(own), 60);
      // Then the list goes on from its start.
      const std::int64_t end = unknownSounds[stretch - 1] + 25;
      const std::vector<std::int64_t>& next = second ? firstSounds : unknownSounds;
      const auto after = std::find_if(next.begin(), next.end(), [&](std::int64_t t) { return t >= end; });
      ASSERT_NE(after, next.end()) << "nothing followed";
      EXPECT_LE(*after - end, 75);
    }
}

// Neither a web server that keeps its answer back nor one that sends a byte
// now and then, nor a play list naming a FIFO or of 2,000 items, holds the
// show's first frame: items open when they come due, web addresses in the
// background. A held answer, once given, joins the music; stopping does not
// wait for a server.
TEST_F(PlayerTest, TheFirstFrameWaitsForNoMusicFile) {
  TTempFolder folder;
  TSoundSystem* system = PullSystem();
  const std::string tone = WriteToneWav(folder, "tone.wav", 8000, 1, 2000);
  const std::string fifo = folder / "pipe.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TLoopbackHttpServer held(ReadWholeFile(tone), {.Held = true});
  TLoopbackHttpServer dripping(ReadWholeFile(tone), {.DripMs = 5000});
  struct Case {
    const char* Name;
    std::vector<std::string> Files;
    bool Joins;
  };
  const Case cases[] = {{"a held answer", {held.Address("/tone.wav")}, true},
                        {"a dripping server", {dripping.Address("/tone.wav")}, false},
                        {"a FIFO", {fifo, tone}, false},
                        {"2,000 items", std::vector<std::string>(2000, tone), false}};
  PlayerItem(Top(), "a", 600000);
  TMusicPlayList* list = Show->MusicProperties()->PlayList.get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    list->Clear();
    for (const std::string& file : c.Files) {
      auto* item = NewObject<TMusicPlayListItem>();
      item->FileName = file;
      list->Add(item);
    }
    // Should the FIFO be opened after all, a writer releases the reader.
    std::atomic<bool> done = false;
    std::thread release([&] {
      for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (done) return;
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    });
    const auto started = std::chrono::steady_clock::now();
    Start();
    // The first step takes the prepared object on, the second draws it.
    for (std::int64_t t : {25, 50}) {
      Player->ShowTime = Player->MusicTime = t;
      Player->IdleStep();
    }
    const auto took = std::chrono::steady_clock::now() - started;
    done = true;
    release.join();
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(Log(), std::vector<std::string>{"play a"});
    if (c.Joins) {
      held.Release();
      TMusicPlayListItem* item = list->GetItem(0);
      for (int wait = 0; wait < 10000 && OpenStateOf(list, item) == mosOpening; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Player->ShowTime = Player->MusicTime = 75;
      Player->IdleStep();
      system->Update();
      IPtr<ISoundListLock> lock = system->LockSoundLists();
      EXPECT_TRUE(item->Sound && lock->GetMusicList()->GetCount() == 1 && item->Sound->IsPlaying())
          << "the answer did not join the music";
    }
    const auto stopping = std::chrono::steady_clock::now();
    Player->StopPlayback();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(1));
  }
}

// --- the real-time player ---

class RealTimePlayerTest : public PlayerTest {
protected:
  void SetUp() override {
    PlayerTest::SetUp();
    SetTestClock(100000);
    RealTime.reset(NewObject<TRealTimeSlideShowPlayer>());
  }
  void TearDown() override {
    RealTime.reset();
    ClearTestClock();
    PlayerTest::TearDown();
  }
  TOwnedObject<TRealTimeSlideShowPlayer> RealTime;
};

TEST_F(RealTimePlayerTest, TheShowTimeIsFixedForAFrameStep) {
  RealTime->StartClocks(1000);
  EXPECT_EQ(RealTime->GetShowTime(), 1000);
  AdvanceTestClock(30);
  EXPECT_EQ(RealTime->GetShowTime(), 1000);
  EXPECT_EQ(RealTime->GetExactShowTime(), 1030);
  RealTime->IdleStep();
  EXPECT_EQ(RealTime->GetShowTime(), 1030);
  // Set while paused: the next reading is exactly that.
  RealTime->PauseShowClock();
  RealTime->SetShowClock(7000);
  AdvanceTestClock(500);
  EXPECT_EQ(RealTime->GetShowTime(), 7000);
  RealTime->ResumeShowClock();
  AdvanceTestClock(20);
  EXPECT_EQ(RealTime->GetShowTime(), 7020);
  RealTime->StopPlayback();
}

TEST_F(RealTimePlayerTest, SeekingWhilePausedKeepsTheClockStill) {
  PlayerItem(Top(), "a", 10000);
  RealTime->SetSlideShow(Show.get(), false);
  RealTime->StartPlayback(false, nullptr);
  RealTime->StartClocks(0);
  RealTime->Pause(false);
  RealTime->GoToTime(3000, false);
  AdvanceTestClock(500);
  RealTime->IdleStep();
  EXPECT_EQ(RealTime->GetShowTime(), 3000);
  RealTime->Resume(false);
  AdvanceTestClock(40);
  RealTime->IdleStep();
  EXPECT_EQ(RealTime->GetShowTime(), 3040);
  RealTime->StopPlayback();
}

TEST_F(RealTimePlayerTest, PausingStopsTheMusicOnlyWhenItFollowsTheShow) {
  PlayerItem(Top(), "a", 5000);
  for (bool follows : {false, true}) {
    SCOPED_TRACE(follows);
    Show->MusicProperties()->MusicClock = follows;
    RealTime->SetSlideShow(Show.get(), false);
    RealTime->StartPlayback(false, nullptr);
    RealTime->StartClocks(0);
    EXPECT_TRUE(RealTime->EventsThreadRunning());
    RealTime->Pause(false);
    EXPECT_EQ(RealTime->EventsThreadRunning(), !follows);
    AdvanceTestClock(100);
    RealTime->IdleStep();
    // The own music clock runs on through the pause.
    EXPECT_EQ(RealTime->GetMusicTime(), follows ? 0 : 100);
    RealTime->Resume(false);
    EXPECT_TRUE(RealTime->EventsThreadRunning());
    RealTime->StopPlayback();
    EXPECT_FALSE(RealTime->EventsThreadRunning());
  }
}

TEST_F(RealTimePlayerTest, TheEventsThreadRunsOnTheTestClock) {
  PullSystem();
  PlayerItem(Top(), "a", 60000);
  RealTime->SetSlideShow(Show.get(), false);
  RealTime->StartPlayback(false, nullptr);
  RealTime->StartClocks(0);
  ASSERT_TRUE(RealTime->EventsThreadRunning());
  RealTime->FadeMusic(0, 100);
  // Each move of the clock wakes the thread for its next pass.
  for (int i = 0; i < 200 && RealTime->HighPriorityEvents.Contains(RealTime->MusicFadeEvent); ++i) {
    AdvanceTestClock(50);
    RealTime->IdleStep();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(RealTime->HighPriorityEvents.Contains(RealTime->MusicFadeEvent));
  EXPECT_EQ(GetSoundSystem()->MusicList->Volume, 0);
  RealTime->StopPlayback();
}

// A fade run by the events thread moves with the clock while no frame step
// runs (the window's loop rests while nothing moves on screen): over its
// two seconds the level falls at every pass of the thread (each 50 ms), and
// it is 0 once the two seconds from the fade's request have passed, as the
// show's closing fade is when its last object ends and the window closes.
// With the music on the show's clock and on its own.
TEST_F(RealTimePlayerTest, AFadeFollowsTheClockWhileNoFrameStepRuns) {
  PullSystem();
  PlayerItem(Top(), "a", 60000);
  for (bool follows : {true, false}) {
    SCOPED_TRACE(follows ? "the show's clock" : "the music's own clock");
    Show->MusicProperties()->MusicClock = follows;
    RealTime->SetSlideShow(Show.get(), false);
    RealTime->StartPlayback(false, nullptr);
    RealTime->StartClocks(0);
    ASSERT_TRUE(RealTime->EventsThreadRunning());
    // The last frame step before the rest reads the clocks and asks for the
    // fade, as the closing object's first frame does.
    RealTime->IdleStep();
    RealTime->FadeAll(0, 2000);
    const auto musicLevel = [] {
      IPtr<ISoundListLock> lock = GetSoundSystem()->LockSoundLists();
      return lock->GetMusicList()->Volume;
    };
    // A pass that began before the clock moved (a slow thread's first one)
    // read the old time: only a pass begun since counts. The bound only
    // decides when to move the clock on by 10 ms, never what is checked.
    const auto passFromNow = [&] {
      const std::int64_t now = TickCountMs();
      for (int wait = 0; wait < 5000; ++wait) {
        if (RealTime->GetEventsThread()->LastPassStartedAt() >= now) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      return false;
    };
    int last = 255;
    std::int64_t t = 0;
    while (t < 2000) {
      // The thread's next pass is due 50 ms after the time it went to sleep
      // at; should the clock have moved before its last pass went to sleep,
      // 10 ms more at a time until it is due.
      AdvanceTestClock(50);
      t += 50;
      for (int more = 0; !passFromNow(); ++more) {
        ASSERT_LT(more, 10) << "no pass of the events thread after the clock moved";
        AdvanceTestClock(10);
        t += 10;
      }
      SCOPED_TRACE(t);
      const int level = musicLevel();
      EXPECT_LT(level, last) << "the level stood for a pass";
      EXPECT_NEAR(level, 255.0 * (2000 - std::min<std::int64_t>(t, 2000)) / 2000, 1.0);
      last = level;
    }
    EXPECT_EQ(musicLevel(), 0);
    RealTime->StopPlayback();
  }
}

// --- the player window, without its modal run ---

class PlayerWindowTest : public PlayerTest {
protected:
  void SetUp() override {
    PlayerTest::SetUp();
    RegisterClass(ClassOf<TWindowTestPlayer>());
    SetTestClock(5000);
    WindowPlayer.reset(NewObject<TWindowTestPlayer>());
  }
  void TearDown() override {
    if (WindowPlayer->Window) {
      WindowPlayer->StopPlayback();
      delete WindowPlayer->Window;
      WindowPlayer->Window = nullptr;
    }
    WindowPlayer.reset();
    ClearTestClock();
    UnRegisterClass(ClassOf<TWindowTestPlayer>());
    PlayerTest::TearDown();
  }
  TPlayerWindowForm* OpenWindow(bool fullScreen, int width = 800, int height = 600) {
    WindowPlayer->Properties->FullScreen = fullScreen;
    WindowPlayer->Properties->WindowWidth = width;
    WindowPlayer->Properties->WindowHeight = height;
    WindowPlayer->Window = ScreenRate > 0 ? new TRateTestWindow(ScreenRate) : TPlayerWindowForm::CreateForm();
    WindowPlayer->SetSlideShow(Show.get(), false);
    WindowPlayer->Window->Init(WindowPlayer.get(), Show.get(), 0, 0, WindowPlayer->Properties.get());
    return WindowPlayer->Window;
  }
  // A show of one object of a minute that asks for no frames, played in a
  // window of 400 x 300 without logo; Escape ends it without asking.
  void OneLongObjectInAWindow() {
    PlayerItem(Top(), "a", 60000)->Delay = -1;
    Show->LogoProperties()->LogoKind = lkNone;
    Show->SlideShowProperties()->EndFlag = false;
    WindowPlayer->Properties->FullScreen = false;
    WindowPlayer->Properties->WindowWidth = 400;
    WindowPlayer->Properties->WindowHeight = 300;
  }
  TOwnedObject<TWindowTestPlayer> WindowPlayer;
  // The frames per second of the windows OpenWindow makes; 0: the screen's.
  double ScreenRate = 0;
};

TEST_F(PlayerWindowTest, TheWindowCoversTheScreenOrFitsTheWorkArea) {
  QScreen* screen = QGuiApplication::primaryScreen();
  TPlayerWindowForm* window = OpenWindow(true);
  EXPECT_EQ(window->geometry(), screen->geometry());
  delete window;
  WindowPlayer->Window = nullptr;

  const QRect work = screen->availableGeometry();
  window = OpenWindow(false, 5000, 4000);
  EXPECT_EQ(window->geometry(), work);
  delete window;
  WindowPlayer->Window = nullptr;

  window = OpenWindow(false, 400, 300);
  EXPECT_EQ(window->geometry(), QRect(work.left() + (work.width() - 400) / 2,
                                      work.top() + (work.height() - 300) / 2, 400, 300));
  // The paint box: the largest 4 : 3 area, centred; all of it without an
  // aspect. The background is opaque black.
  window->resize(1000, 600);
  window->LayoutPaintBox();
  EXPECT_EQ(window->PaintBox->geometry(), QRect(100, 0, 800, 600));
  Show->SlideShowProperties()->AspectX = 0;
  window->LayoutPaintBox();
  EXPECT_EQ(window->PaintBox->geometry(), QRect(0, 0, 1000, 600));
  EXPECT_EQ(window->Background->Width(), 400);
  EXPECT_EQ(window->Background->Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(window->Background->Pixel(399, 299), 0xFF000000u);
}

TEST_F(PlayerWindowTest, TheClocksStartAtTheFirstIdleCall) {
  PlayerItem(Top(), "a", 5000)->Areas = {Rect(0, 0, 10, 10)};
  TPlayerWindowForm* window = OpenWindow(false, 400, 300);
  WindowPlayer->StartPlayback(false, nullptr);
  window->SetIdleStep([this] { WindowPlayer->IdleStep(); });
  AdvanceTestClock(1000);
  EXPECT_EQ(WindowPlayer->ClockStarts, 0);
  window->OnIdle();
  window->OnIdle();
  EXPECT_EQ(WindowPlayer->ClockStarts, 1);
  AdvanceTestClock(100);
  window->OnIdle();
  EXPECT_EQ(WindowPlayer->GetShowTime(), 100);
  EXPECT_EQ(NamesOf(WindowPlayer->PlayingObjects), std::vector<std::string>{"a"});
  // The back buffer is the paint box's; output rectangle its bounds.
  EXPECT_EQ(WindowPlayer->GetBackBuffer(), window->PaintBox->Buffer());
  EXPECT_EQ(WindowPlayer->GetOutputRect(), Rect(0, 0, 400, 300));
}

TEST_F(PlayerWindowTest, MessagesReachThePlayerThroughTheWindow) {
  PlayerItem(Top(), "a", 5000);
  TPlayerWindowForm* window = OpenWindow(false, 400, 300);
  WindowPlayer->StartPlayback(false, nullptr);
  window->SetMessageHook([this](const TPlayerMessage& m) { return WindowPlayer->HandleMessage(m); });
  WindowPlayer->PostWindowMessage(PlayerGoToTimeMessage, 3000, 0);
  QCoreApplication::sendPostedEvents(window);
  EXPECT_EQ(WindowPlayer->GetExactShowTime(), 3000);
  // Escape ends the show; the end closes the window through a message.
  Show->SlideShowProperties()->EndFlag = false;
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &escape);
  EXPECT_TRUE(WindowPlayer->Closing);
  window->show();
  QCoreApplication::sendPostedEvents(window);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(WindowPlayer->PlayingObjects.empty());
}

TEST_F(PlayerWindowTest, PlayingNeedsAWindowClass) {
  PlayerItem(Top(), "a", 5000);
  // The core has none: nothing plays, nothing changes.
  Player->Play(Show.get(), false);
  EXPECT_EQ(Player->SlideShow, nullptr);
  EXPECT_EQ(Top()->GetCount(), 1);
}

// The frame step tells the window when it next has work, and the window's
// loop sleeps until then: the next frame an object asks for, the end of the
// objects on screen, a timer event, the next object's time to be queued, the
// end of the show; at once while a new object is to be drawn; not at all while
// the show is paused (-1: until something wakes it). What moves gets the
// screen's next frame, no sooner, each frame in a frame of the screen of its
// own. The show's end (close, restart, ask) comes in the step after the last
// object's end, with the music's closing fade after the show's objects,
// after a seek and after a resume; an end action of none does not keep the
// loop busy. Each case walks the show clock to the times given; the step
// answers the rest there, and the end does what the log says.
TEST_F(PlayerWindowTest, TheFrameStepSaysWhenItNextHasWork) {
  struct Move {
    std::int64_t At;                // the show time the clock moves on to; -1: it stays
    std::function<void()> Do;       // then this, when given
    std::int32_t Rest;              // what the step answers then
    std::vector<std::string> Ends;  // what the end did meanwhile
  };
  struct Case {
    std::string Name;
    std::function<void()> Build;
    std::vector<Move> Moves;
    double Rate = 60;  // the screen's frames per second
  };
  const auto timerAt = [](TPlayerTestObject* obj, std::int32_t offset) {
    auto* timer = NewObject<TSlideShowObjectEventTimer>();
    timer->Offset = offset;
    obj->CreateEvents()->Add(timer);
  };
  // Two still pictures of 2 s, ending by the action.
  const auto twoPictures = [&](std::uint8_t endAction) {
    return [&, endAction] {
      PlayerItem(Top(), "a", 2000)->Delay = 100000;
      PlayerItem(Top(), "b", 2000)->Delay = 100000;
      Show->SlideShowProperties()->EndAction = endAction;
    };
  };
  const auto withMusic = [&](std::uint8_t endAction) {
    return [&, twoPictures, endAction] {
      twoPictures(endAction)();
      // A play list item that does not open: the show fades out all the same.
      Show->MusicProperties()->PlayList->Add(NewObject<TMusicPlayListItem>());
    };
  };
  const auto moving = [&](std::int32_t duration) {
    return [&, duration] {
      PlayerItem(Top(), "a", duration)->Delay = -1;
      Show->SlideShowProperties()->EndAction = 1;
    };
  };
  const std::vector<std::string> none, closed{"Close"}, restarted{"Restart"};
  const Case cases[] = {
      {"a still object's next frame", [&] { PlayerItem(Top(), "a", 20000)->Delay = 3000; }, {{0, nullptr, 3000, none}}},
      {"its end", [&] { PlayerItem(Top(), "a", 2000)->Delay = 5000; }, {{0, nullptr, 2001, none}}},
      {"a timer event",
       [&] {
         TPlayerTestObject* obj = PlayerItem(Top(), "a", 20000);
         obj->Delay = 5000;
         timerAt(obj, 700);
       },
       {{0, nullptr, 700, none}}},
      {"the next object queued ahead",
       [&] {
         PlayerItem(Top(), "a", 60000)->Delay = 100000;
         PlayerItem(Top(), "b", 1000);
       },
       {{0, nullptr, 50000, none}}},
      {"paused", moving(20000), {{0, nullptr, 17, none}, {-1, [&] { WindowPlayer->Pause(false); }, -1, none}}},
      {"a step while paused",
       [&] {
         PlayerItem(Top(), "a", 3000)->Delay = 100000;
         PlayerItem(Top(), "b", 3000)->Delay = 100000;
       },
       {{0, nullptr, 3000, none},
        {-1,
         [&] {
           WindowPlayer->Pause(false);
           WindowPlayer->NextSlide(false);
         },
         2999, none}}},
      // What moves: the screen's frames of 16 2/3 ms start at the first
      // frame; a late frame takes the frame it falls in, a long rest starts
      // them anew.
      {"a moving object",
       moving(20000),
       {{0, nullptr, 17, none},
        {17, nullptr, 17, none},
        {34, nullptr, 16, none},
        {50, nullptr, 17, none},
        {80, nullptr, 4, none},
        {84, nullptr, 16, none},
        {300, nullptr, 17, none}}},
      {"a moving object on a screen of 144 Hz",
       moving(20000),
       {{0, nullptr, 7, none}, {7, nullptr, 7, none}, {14, nullptr, 7, none}, {21, nullptr, 7, none}},
       144},
      {"an object asking for a frame sooner than the screen shows one",
       [&] { PlayerItem(Top(), "a", 20000)->Delay = 5; },
       {{0, nullptr, 17, none}, {17, nullptr, 17, none}}},
      // The show's end.
      {"the end of an empty show", [] {}, {{0, nullptr, 1, none}, {1, nullptr, -1, closed}}},
      {"the last object's end, then the show's",
       twoPictures(1),
       {{0, nullptr, 2000, none},
        {2000, nullptr, 1, none},
        {2001, nullptr, 2000, none},
        {3999, nullptr, 2, none},
        {4000, nullptr, 1, none},
        {4001, nullptr, -1, closed}}},
      {"the end of an object that moves to its last frame",
       moving(100),
       {{0, nullptr, 17, none},
        {17, nullptr, 17, none},
        {34, nullptr, 16, none},
        {50, nullptr, 17, none},
        {67, nullptr, 17, none},
        {84, nullptr, 16, none},
        {100, nullptr, 1, none},
        {101, nullptr, -1, closed}}},
      {"the loop's restart",
       twoPictures(0),
       {{0, nullptr, 2000, none}, {4001, nullptr, 2000, restarted}, {4001, nullptr, 2000, restarted}}},
      {"the question, answered with the end", twoPictures(2), {{4001, nullptr, -1, {"Ask", "Close"}}}},
      {"the question, answered with playing again",
       [&] {
         twoPictures(3)();
         WindowPlayer->Answer = 0;
       },
       {{4001, nullptr, 2000, {"Ask", "Restart"}}}},
      {"an end action of none", twoPictures(7), {{4001, nullptr, -1, none}, {9000, nullptr, -1, none}}},
      // With music the closing fade follows the pictures.
      {"the end with music",
       withMusic(1),
       {{0, nullptr, 2000, none}, {4001, nullptr, 2000, none}, {6000, nullptr, 1, none}, {6001, nullptr, -1, closed}}},
      {"the loop's restart with music",
       withMusic(0),
       {{4001, nullptr, 2000, none}, {6001, nullptr, 2000, restarted}}},
      // A seek and a resume on the way to the end.
      {"the end after a seek",
       twoPictures(1),
       {{500, nullptr, 1500, none},
        {-1, [&] { WindowPlayer->GoToTime(3500, false); }, 501, none},
        {4001, nullptr, -1, closed}}},
      {"a seek past the end", twoPictures(1), {{-1, [&] { WindowPlayer->GoToTime(9000, false); }, -1, closed}}},
      {"the end after a resume",
       twoPictures(1),
       {{3900, nullptr, 101, none},
        {-1, [&] { WindowPlayer->Pause(false); }, -1, none},
        {-1, [&] { AdvanceTestClock(5000); }, -1, none},
        {-1, [&] { WindowPlayer->Resume(false); }, 101, none},
        {4001, nullptr, -1, closed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Top()->Clear();
    Show->MusicProperties()->PlayList->Clear();
    Show->SlideShowProperties()->EndAction = 1;
    WindowPlayer->Closing = false;
    WindowPlayer->Answer = 1;
    ScreenRate = c.Rate;
    c.Build();
    TPlayerWindowForm* window = OpenWindow(false, 400, 300);
    WindowPlayer->StartPlayback(false, nullptr);
    window->SetIdleStep([this] { WindowPlayer->IdleStep(); });
    // Until nothing is left to do at once.
    const auto settle = [&] {
      for (int i = 0; i < 10; ++i) {
        window->OnIdle();
        if (window->NextIdleDelay() != 0) break;
      }
      return window->NextIdleDelay();
    };
    settle();
    Log();
    for (const Move& move : c.Moves) {
      SCOPED_TRACE("at " + std::to_string(move.At));
      if (move.At >= 0) {
        ASSERT_GE(move.At, WindowPlayer->GetExactShowTime());
        AdvanceTestClock(move.At - WindowPlayer->GetExactShowTime());
      }
      if (move.Do) move.Do();
      EXPECT_EQ(settle(), move.Rest);
      std::vector<std::string> ends = Log();
      ends.erase(std::remove_if(ends.begin(), ends.end(),
                                [](const std::string& entry) {
                                  return entry != "Close" && entry != "Restart" && entry != "Ask";
                                }),
                 ends.end());
      EXPECT_EQ(ends, move.Ends);
    }
    WindowPlayer->StopPlayback();
    delete window;
    WindowPlayer->Window = nullptr;
  }
}

// What the screen says it shows, or 60 frames a second where it says nothing.
TEST(PlayerScreenRateTest, TheScreensRateOrSixty) {
  for (const auto& [reported, rate] : std::vector<std::pair<double, double>>{
           {60, 60}, {59.94, 59.94}, {144, 144}, {0, 60}, {-1, 60}, {std::numeric_limits<double>::quiet_NaN(), 60},
           {std::numeric_limits<double>::infinity(), 60}}) {
    SCOPED_TRACE(reported);
    EXPECT_EQ(PlayerScreenRate(reported), rate);
  }
}

// The window's own loop on the test clock, which moves a millisecond a turn
// of the event loop: a moving object gets a frame in each frame of the
// screen, a paused show none but the one another thread asks for (as the
// events thread does when the music moves on), and resuming wakes the loop
// at once (no step waits for a time-out).
TEST_F(PlayerWindowTest, APausedShowRestsUntilItIsResumed) {
  OneLongObjectInAWindow();
  enum { Playing, Paused, Resumed, Done } phase = Playing;
  int ticks = 0, mark = 0, pausedSteps = -1, resumedSteps = -1;
  QTimer driver;
  driver.setInterval(0);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    TPlayerWindowForm* window = WindowPlayer->Window;
    if (window == nullptr || !window->isVisible() || phase == Done) return;
    ++ticks;
    AdvanceTestClock(1);
    // What other threads hand to the main thread.
    Drain();
    const int steps = WindowPlayer->Steps;
    if (phase == Playing && ticks == 100000) {
      // Stuck: the show ends, the test fails.
      phase = Done;
      WindowPlayer->PostWindowMessage(WM_KEYDOWN_MESSAGE, 27, 0);
    } else if (phase == Playing && steps >= 5) {
      WindowPlayer->PostWindowMessage(PlayerPauseMessage, 0, 0);
      phase = Paused;
      ticks = 0;
    } else if (phase == Paused && ticks == 20) {
      mark = steps;
    } else if (phase == Paused && ticks == 40) {
      std::thread([this] { WindowPlayer->WakeFrameStep(); }).join();
    } else if (phase == Paused && ticks == 100) {
      pausedSteps = steps - mark;
      mark = steps;
      WindowPlayer->PostWindowMessage(PlayerResumeMessage, 0, 0);
      phase = Resumed;
      ticks = 0;
    } else if (phase == Resumed && (steps - mark >= 5 || ticks == 100000)) {
      resumedSteps = steps - mark;
      phase = Done;
      WindowPlayer->PostWindowMessage(WM_KEYDOWN_MESSAGE, 27, 0);
    }
  });
  driver.start();
  WindowPlayer->Play(Show.get(), false);
  driver.stop();
  EXPECT_EQ(phase, Done);
  EXPECT_EQ(pausedSteps, 1) << "steps while paused, over 80 turns of the event loop";
  EXPECT_GE(resumedSteps, 5) << "steps after resuming";
}

// Wakes at every turn of a busy event loop, each turn longer than the loop's
// other timers wait: each wake brings its idle call; none puts the call off
// behind the next turn. A repaint at every turn on a slow machine kept the
// idle call, and the show, away for good.
TEST_F(PlayerWindowTest, WakesAtEveryTurnOfABusyLoopDoNotKeepTheIdleCallAway) {
  OneLongObjectInAWindow();
  constexpr int Turns = 100;
  int turns = 0, first = -1, last = -1;
  QTimer busy;
  busy.setInterval(1);
  QObject::connect(&busy, &QTimer::timeout, [&] {
    TPlayerWindowForm* window = WindowPlayer->Window;
    if (window == nullptr || !window->isVisible() || turns > Turns) return;
    Drain();
    if (turns == 0) first = WindowPlayer->Steps;
    if (++turns <= Turns) {
      // The turn's own work, longer than the timer's interval.
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      window->WakeIdle();
      return;
    }
    last = WindowPlayer->Steps;
    WindowPlayer->PostWindowMessage(WM_KEYDOWN_MESSAGE, 27, 0);
  });
  busy.start();
  WindowPlayer->Play(Show.get(), false);
  busy.stop();
  ASSERT_GT(turns, Turns) << "the show ended before the turns were done";
  EXPECT_GE(last - first, Turns / 2) << "idle calls in " << Turns << " woken turns";
}

// --- the standard player and player modules ---

namespace {

// A player in a module of the tests' plug-in folder.
class TTestModulePlayer : public TDummySlideShowPlayer {
  BV_CLASS(TTestModulePlayer, TDummySlideShowPlayer)
public:
  TTestModulePlayer() = default;
  std::string PlayerFilename() override { return Module; }
  std::string RealPlayerClassName() override { return "TStandardSlideShowPlayer"; }
  static inline std::string Module;
};

// The program folder of a test, restored afterwards.
class TPlayerProgramFolder {
public:
  explicit TPlayerProgramFolder(const std::string& folder) : FSaved(ProgramFolder) { ProgramFolder = folder; }
  ~TPlayerProgramFolder() { ProgramFolder = FSaved; }

private:
  std::string FSaved;
};

}  // namespace

TEST_F(PlayerTest, APlayerComesFromTheShowsClassOrItsModule) {
  const TPlayerProgramFolder folder(BRISVUE_TEST_PLUGIN_DIR);
  struct Case {
    const TClass* cls;
    std::string module;
    const TClass* expected;  // nil: no player
  };
  const Case cases[] = {
      {nullptr, "", nullptr},
      {ClassOf<TRealTimeSlideShowPlayer>(), "", ClassOf<TRealTimeSlideShowPlayer>()},
      {ClassOf<TTestModulePlayer>(), BRISVUE_TEST_PLUGIN_DIR "PlayerModuleWithoutExport.so", nullptr},
      // A relative name lies in the program folder; the module's export
      // answers the program's standard player.
      {ClassOf<TTestModulePlayer>(), "PlayerModuleForwarding.so", ClassOf<TStandardSlideShowPlayer>()},
      // Loaded once: the second time finds it loaded.
      {ClassOf<TTestModulePlayer>(), "PlayerModuleForwarding.so", ClassOf<TStandardSlideShowPlayer>()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    Show->SlideShowProperties()->PlayerClass = c.cls;
    TTestModulePlayer::Module = c.module;
    TOwnedObject<TSlideShowPlayer> player(CreateSlideShowPlayer(Show.get()));
    EXPECT_EQ(player ? player->ClassType() : nullptr, c.expected);
  }
}

TEST_F(PlayerTest, AModuleThatDoesNotLoadIsNamedWithTheReason) {
  const TPlayerProgramFolder folder(BRISVUE_TEST_PLUGIN_DIR);
  Show->SlideShowProperties()->PlayerClass = ClassOf<TTestModulePlayer>();
  TTestModulePlayer::Module = "MissingPlayerModule.so";
  try {
    TOwnedObject<TSlideShowPlayer> player(CreateSlideShowPlayer(Show.get()));
    FAIL() << "a missing module gave a player";
  } catch (const Exception& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("MissingPlayerModule.so"), std::string::npos) << message;
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;
  }
}

TEST_F(PlayerTest, TheStandardPlayerListsWhatACopyNeeds) {
  const TTempFolder programFolder;
  const TPlayerProgramFolder folder(programFolder.Path());
  TOwnedObject<TStandardSlideShowPlayer> player(NewObject<TStandardSlideShowPlayer>());
  const auto names = [&] {
    std::vector<std::string> result;
    IPtr<IStringList> files = player->GetFileNames();
    for (int i = 0; i < files->GetCount(); ++i) result.push_back(files->Get(i));
    return result;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names(), (Names{"brisvue-player", "libbrisvue-platform.so", "brisvue-metafile"}));
  std::ofstream(programFolder.Path() + "player.dat") << "x";
  EXPECT_EQ(names(), (Names{"brisvue-player", "libbrisvue-platform.so", "brisvue-metafile", "player.dat"}));
}

// The standard player pauses a playing show while it asks and resumes it
// after; a show paused before stays paused.
TEST_F(PlayerTest, TheStandardPlayerPausesOnlyAPlayingShowWhileItAsks) {
  TOwnedObject<TStandardSlideShowPlayer> player(NewObject<TStandardSlideShowPlayer>());
  for (const bool pausedBefore : {false, true}) {
    SCOPED_TRACE(pausedBefore);
    if (pausedBefore) player->Pause(false);
    bool pausedWhileAsking = false;
    QTimer::singleShot(0, [&] {
      pausedWhileAsking = player->Paused;
      auto* form = dynamic_cast<TAskSlideShowEndForm*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      form->Button1->click();
    });
    EXPECT_EQ(player->AskContinue(), 1);
    EXPECT_TRUE(pausedWhileAsking);
    EXPECT_EQ(player->Paused, pausedBefore);
  }
}

TEST(AskSlideShowEndFormTest, TheCloseBoxPlaysAgain) {
  // How the question is left: the close box, "Wiederholen/Fortsetzen", "Beenden".
  struct Case {
    int how;
    std::int32_t answer;
  };
  for (const Case c : {Case{0, 0}, Case{2, 0}, Case{1, 1}}) {
    SCOPED_TRACE(c.how);
    QTimer::singleShot(0, [how = c.how] {
      auto* form = dynamic_cast<TAskSlideShowEndForm*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      if (how == 0)
        form->close();
      else
        (how == 1 ? form->Button1 : form->Button2)->click();
    });
    EXPECT_EQ(TAskSlideShowEndForm::Ask(nullptr), c.answer);
  }
}

// --- a show on the screen (Xvfb) ---

namespace {

// The real-time player in its window, counting its frame steps.
class TScreenTestPlayer : public TRealTimeSlideShowPlayer {
  BV_CLASS(TScreenTestPlayer, TRealTimeSlideShowPlayer)
public:
  TScreenTestPlayer() = default;
  static TPlayerWindowFormClass GetWindowClass() { return &TPlayerWindowForm::CreateForm; }
  void IdleStep() override {
    Inherited::IdleStep();
    ++Steps;
  }
  std::int64_t Steps = 0;
};

std::string WriteSolidPicture(const TTempFolder& folder, const std::string& name, QRgb color) {
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(color);
  const std::string path = folder.Path() + name;
  image.save(QString::fromStdString(path), "PNG");
  return path;
}

int ScreenChannel(QRgb pixel, int shift) { return int((pixel >> shift) & 0xFF); }

}  // namespace

TEST(PlayerScreenTest, AShowPlaysFullScreenWithTransitionsMusicAndACaption) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  // The player's loop takes what its workers read, as in the program.
  const TScopedMainThreadWakeup wakeup;
  TTempFolder folder;
  RegisterClass(ClassOf<TScreenTestPlayer>());
  AcquireSoundSystem(false, false, 13, 32, "", 8000, false, true);
  SetTestClock(1000);
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  // The logo window would wait for its time on the test clock.
  show->LogoProperties()->LogoKind = lkNone;
  const QRgb colors[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (int i = 0; i < 2; ++i) {
    auto* picture = NewObject<TExtPicSlideShowObject>();
    picture->SetFileName(WriteSolidPicture(folder, "p" + std::to_string(i) + ".png", colors[i]));
    picture->SetDuration(3000);
    TTransitionPlugin* transition = nullptr;
    if (i == 1) {
      transition = NewObject<TAlphablendingTransitionPlugin>();
      transition->Duration = 1000;
    }
    picture->SetTransition(transition);
    show->Objects()->Add(picture);
  }
  // Picture 3 carries a white caption in the lower part of the output.
  const TDoubleRect captionRect{0.1, 0.7, 0.9, 0.95};
  auto* captioned = NewObject<TPicTextSoundCompositeSlideShowObject>();
  captioned->SetFileName(WriteSolidPicture(folder, "p2.png", colors[2]));
  captioned->SetDuration(3000);
  auto* blindsIn = NewObject<TBlindTransitionPlugin>();
  blindsIn->Duration = 1000;
  captioned->SetTransition(blindsIn);
  captioned->SetCaption("Ende der Schau");
  TFont captionFont = *captioned->GetFont();
  captionFont.Size = 36;
  captioned->SetCaptionFont(captionFont);
  captioned->SetCaptionTextColor(0xFFFFFFFF);
  captioned->SetCaptionStyle(vtsPlain);
  captioned->SetCaptionPlacement(cpCaptionRect);
  captioned->SetCaptionRect(captionRect);
  show->Objects()->Add(captioned);
  auto* item = NewObject<TMusicPlayListItem>();
  item->FileName = WriteToneWav(folder, "music.wav", 8000, 1, 12000);
  show->MusicProperties()->PlayList->Add(item);

  TOwnedObject<TScreenTestPlayer> player(NewObject<TScreenTestPlayer>());
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen->geometry();
  // The 4 : 3 area of the screen, centred.
  const int showHeight = std::min(area.height(), area.width() * 3 / 4);
  const int band = (area.height() - showHeight) / 2;
  const QPoint centre = area.center();
  std::map<std::int64_t, QImage> shots;
  QRect output;
  bool musicPlayed = false;
  std::int64_t lastSteps = 0;
  int ticks = 0;
  QTimer driver;
  driver.setInterval(5);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    TPlayerWindowForm* window = player->Window;
    if (window == nullptr || !window->isVisible()) return;
    if (++ticks > 2000) {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(window, &escape);
      return;
    }
    // One frame step after each move of the clock, unless the player rests
    // until a later time; then the screen.
    if (player->Steps == lastSteps && !window->Resting()) return;
    lastSteps = player->Steps;
    const std::int64_t time = player->GetExactShowTime();
    if (time == 1000 || time == 3500 || time == 4500 || time == 6300 || time == 8000) {
      window->PaintBox->repaint();
      shots[time] = screen->grabWindow(0).toImage();
      output = QRect(window->PaintBox->mapToGlobal(QPoint(0, 0)), window->PaintBox->size());
    }
    if (item->Sound && item->Sound->IsPlaying()) musicPlayed = true;
    if (time >= 8000) {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(window, &escape);
      return;
    }
    AdvanceTestClock(100);
  });
  driver.start();
  player->Play(show.get(), false);
  driver.stop();

  EXPECT_EQ(player->Window, nullptr);
  EXPECT_EQ(show->Objects()->GetCount(), 3) << "the closing fade left the document";
  EXPECT_TRUE(musicPlayed);
  ASSERT_EQ(shots.size(), 5u);
  const QImage& first = shots[1000];
  EXPECT_EQ(first.pixel(centre) & 0xFFFFFF, 0xFF0000u);
  if (band > 2) {
    EXPECT_EQ(first.pixel(centre.x(), area.top() + band / 2) & 0xFFFFFF, 0u) << "black band above";
    EXPECT_EQ(first.pixel(centre.x(), area.bottom() - band / 2) & 0xFFFFFF, 0u) << "black band below";
  }
  // Halfway through the alpha blend: red and green mixed.
  const QRgb mixed = shots[3500].pixel(centre);
  EXPECT_GT(ScreenChannel(mixed, 16), 0x40);
  EXPECT_LT(ScreenChannel(mixed, 16), 0xC0);
  EXPECT_GT(ScreenChannel(mixed, 8), 0x40);
  EXPECT_LT(ScreenChannel(mixed, 8), 0xC0);
  EXPECT_EQ(shots[4500].pixel(centre) & 0xFFFFFF, 0x00FF00u);
  // The blinds part-drawn (slats either way): blue and green along the middle
  // row or column.
  bool blue = false, green = false;
  const QImage& blinds = shots[6300];
  const auto look = [&](int x, int y) {
    const QRgb pixel = blinds.pixel(x, y) & 0xFFFFFF;
    blue = blue || pixel == 0x0000FF;
    green = green || pixel == 0x00FF00;
  };
  for (int y = area.top() + band; y < area.bottom() - band; ++y) look(centre.x(), y);
  for (int x = area.left(); x <= area.right(); ++x) look(x, centre.y());
  EXPECT_TRUE(blue && green);
  const QImage& last = shots[8000];
  EXPECT_EQ(last.pixel(centre) & 0xFFFFFF, 0x0000FFu);
  // The caption: white inside its rectangle of the output, none elsewhere on
  // the screen (a few pixels' slack for glyph overhang).
  ASSERT_FALSE(output.isEmpty());
  const QRect caption(QPoint(output.left() + int(captionRect.Left * output.width()),
                             output.top() + int(captionRect.Top * output.height())),
                      QPoint(output.left() + int(captionRect.Right * output.width()) - 1,
                             output.top() + int(captionRect.Bottom * output.height()) - 1));
  const QRect slack = caption.adjusted(-4, -4, 4, 4);
  int whiteInside = 0, whiteOutside = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if ((last.pixel(x, y) & 0xFFFFFF) == 0xFFFFFFu) {
        if (caption.contains(x, y)) ++whiteInside;
        else if (!slack.contains(x, y)) ++whiteOutside;
      }
  EXPECT_GT(whiteInside, 50) << "the caption's text";
  EXPECT_EQ(whiteOutside, 0) << "white outside the caption's rectangle";

  player.reset();
  ClearTestClock();
  ReleaseSoundSystem(true);
  UnRegisterClass(ClassOf<TScreenTestPlayer>());
}

namespace {

// The shared sound system with the settings' buffer, its output recorded
// into the file through SDL's disk driver (Debian's SDL2 has it:
// tools/install-deps.sh); false when it got no output.
bool AcquireRecordedSoundSystem(const std::string& recording) {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
  AcquireSoundSystem(false, true, -1, 32, "", 0, false, false);
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_DISKAUDIOFILE");
  return GetSoundSystem()->FMOD->Library()->FSOUND_GetOutput() != FSOUND_OUTPUT_NOSOUND;
}

// Plays the show in the player's window while the driver runs; then the
// player, its class and the sound system go, which closes the output: the
// recording is whole.
void PlayRecordedShow(TOwnedObject<TScreenTestPlayer>& player, TSlideShow* show, QTimer& driver) {
  driver.start();
  player->Play(show, false);
  driver.stop();
  player.reset();
  ReleaseSoundSystem(true);
  UnRegisterClass(ClassOf<TScreenTestPlayer>());
}

// The seconds from the first to the last sample above a quiet level, of
// interleaved stereo at the rate; 0 when all is quiet.
double SoundingSeconds(const std::vector<std::int16_t>& samples, int rate) {
  std::size_t first = samples.size(), last = 0;
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (std::abs(int(samples[i])) > 64) {
      first = std::min(first, i / 2);
      last = i / 2;
    }
  return first < samples.size() ? double(last - first + 1) / rate : 0;
}

}  // namespace

// A show with a MIDI song as its background music, played in the window on
// the real clock, is heard: the sound goes out through SDL's disk driver,
// which records the mix, and the recording holds the song as long as the
// song is.
TEST(PlayerScreenTest, AShowWithMidiMusicIsHeard) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  // The player's loop takes what its workers read, as in the program.
  const TScopedMainThreadWakeup wakeup;
  if (GeneralMidiSoundFont().empty()) GTEST_SKIP() << "fluid-soundfont-gm is missing";
  TTempFolder folder;
  const std::string song = folder.Write("song.mid", TinyMidi());
  // The song as a library of its own renders it at the mix rate: its length,
  // and where it is not silent.
  std::int64_t own = 0;
  std::vector<std::int16_t> rendered;
  {
    TSoundLibrary reference;
    reference.FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME);
    reference.FSOUND_SetBufferSize(25);
    ASSERT_TRUE(reference.FSOUND_Init(44100, 4, FSOUND_INIT_NONREALTIME));
    const TSoundHandle handle = reference.FMUSIC_LoadSong(song);
    ASSERT_TRUE(reference.FMUSIC_PlaySong(handle));
    std::vector<std::int16_t> block(1102 * 2);
    for (; reference.FMUSIC_IsPlaying(handle) && own < 60000; own += 25) {
      reference.Mix(block.data(), 1102);
      rendered.insert(rendered.end(), block.begin(), block.end());
    }
  }
  const std::string recording = folder / "recording.raw";
  ASSERT_TRUE(AcquireRecordedSoundSystem(recording)) << "the disk driver was taken for no device";
  RegisterClass(ClassOf<TScreenTestPlayer>());
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  show->LogoProperties()->LogoKind = lkNone;
  auto* picture = NewObject<TExtPicSlideShowObject>();
  picture->SetFileName(WriteSolidPicture(folder, "p.png", 0xFF0000FF));
  // Long enough that the show's closing fade never reaches the song, even
  // when the output falls behind the clock.
  picture->SetDuration(int(own) + 5000);
  picture->SetTransition(nullptr);
  show->Objects()->Add(picture);
  show->MusicProperties()->LoopPlayList = false;
  auto* item = NewObject<TMusicPlayListItem>();
  item->FileName = song;
  show->MusicProperties()->PlayList->Add(item);
  TOwnedObject<TScreenTestPlayer> player(NewObject<TScreenTestPlayer>());
  bool sounded = false, ended = false;
  int ticks = 0;
  QTimer driver;
  driver.setInterval(20);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    TPlayerWindowForm* window = player->Window;
    if (window == nullptr || !window->isVisible()) return;
    {
      IPtr<ISoundListLock> lock = GetSoundSystem()->LockSoundLists();
      TSoundList* music = lock->GetMusicList();
      if (music->GetCount() == 1 && music->GetSound(0)->IsPlaying()) sounded = true;
      ended = sounded && music->GetCount() == 0;
    }
    if (ended || ++ticks > 1000) {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(window, &escape);
    }
  });
  PlayRecordedShow(player, show.get(), driver);
  EXPECT_TRUE(sounded);
  EXPECT_TRUE(ended) << "the song did not end by itself";
  std::ifstream in(recording, std::ios::binary);
  const std::vector<std::int16_t> samples = SamplesOf(std::string((std::istreambuf_iterator<char>(in)), {}));
  // The recording holds the song whole: what sounds in it lasts as long as
  // what sounds in the song's own rendering.
  const double heard = SoundingSeconds(samples, 44100);
  ASSERT_GT(heard, 0) << "the recording is silent";
  EXPECT_NEAR(heard, SoundingSeconds(rendered, 44100), 0.03);
}

// A show with music ends with its closing fade, played in the window on the
// real clock and recorded through SDL's disk driver: the music falls without
// steps (the mix reaches a changed volume along its block) and is silent
// before the window closes, not cut at the level of the block mixed last.
TEST(PlayerScreenTest, TheClosingFadeFallsWithoutStepsToSilence) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  const TScopedMainThreadWakeup wakeup;
  TTempFolder folder;
  const std::string recording = folder / "recording.raw";
  // The settings' mix buffer (200 ms unless the user's settings say else).
  ASSERT_TRUE(AcquireRecordedSoundSystem(recording)) << "the disk driver was taken for no device";
  RegisterClass(ClassOf<TScreenTestPlayer>());
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  show->LogoProperties()->LogoKind = lkNone;
  show->SlideShowProperties()->EndAction = 1;
  auto* picture = NewObject<TExtPicSlideShowObject>();
  picture->SetFileName(WriteSolidPicture(folder, "p.png", 0xFF0000FF));
  picture->SetDuration(1500);
  picture->SetTransition(nullptr);
  show->Objects()->Add(picture);
  show->MusicProperties()->LoopPlayList = false;
  show->MusicProperties()->EndFadeTime = 1000;
  auto* item = NewObject<TMusicPlayListItem>();
  item->FileName = WriteToneWav(folder, "music.wav", 44100, 2, 10000);
  show->MusicProperties()->PlayList->Add(item);
  TOwnedObject<TScreenTestPlayer> player(NewObject<TScreenTestPlayer>());
  // Only guards against a hang.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  bool escaped = false;
  QTimer driver;
  driver.setInterval(20);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    TPlayerWindowForm* window = player->Window;
    if (window == nullptr || !window->isVisible() || std::chrono::steady_clock::now() < limit) return;
    escaped = true;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &escape);
  });
  PlayRecordedShow(player, show.get(), driver);
  ASSERT_FALSE(escaped) << "the show did not end by itself";

  std::ifstream in(recording, std::ios::binary);
  const std::vector<std::int16_t> samples = SamplesOf(std::string((std::istreambuf_iterator<char>(in)), {}));
  // The peak of each window of 100 frames, about one period of the tone.
  constexpr std::size_t window = 100;
  std::vector<int> peaks;
  for (std::size_t begin = 0; begin + window * 2 <= samples.size(); begin += window * 2) {
    int peak = 0;
    for (std::size_t i = begin; i < begin + window * 2; i += 2) peak = std::max(peak, std::abs(int(samples[i])));
    peaks.push_back(peak);
  }
  const int loudest = peaks.empty() ? 0 : *std::max_element(peaks.begin(), peaks.end());
  ASSERT_NEAR(loudest, 16383, 400) << "the music was not heard at its level";
  std::size_t last = 0;
  for (std::size_t i = 0; i < peaks.size(); ++i)
    if (peaks[i] > 16) last = i;
  // The last sound is the fade's end: at most half a percent of the level,
  // or, where a busy machine let the output fall behind the fade, the end of
  // a last block that falls to silence (a tenth of the level 20 windows, 45
  // ms, before), not one cut off at its level.
  const int before = peaks[last >= 20 ? last - 20 : 0];
  EXPECT_TRUE(peaks[last] <= loudest / 200 || peaks[last] * 10 <= before)
      << "the music stopped at " << peaks[last] << " of " << loudest << ", " << before << " 45 ms before";
  // While it falls, no window lies more than 2 % of the level below the one
  // before (a fall of 1 s takes about 0.25 % a window).
  int steepest = 0;
  for (std::size_t i = 1; i <= last; ++i)
    if (peaks[i - 1] < loudest * 95 / 100) steepest = std::max(steepest, peaks[i - 1] - peaks[i]);
  EXPECT_LE(steepest, loudest / 50) << "the fade fell in steps";
}

// --- the control windows: bar, keys, pointer (offscreen, test clock) ---

namespace {

// The browser's player, logging what the windows ask of it.
class TControlTestPlayer : public TBrowserSlideShowPlayer {
  BV_CLASS(TControlTestPlayer, TBrowserSlideShowPlayer)
public:
  TControlTestPlayer() = default;
  void NextSlide(bool) override { PlayerTestLog.push_back("Next"); }
  void PreviousSlide() override { PlayerTestLog.push_back("Prev"); }
  void ShowEnded(bool byUser) override {
    PlayerTestLog.push_back(std::string("ShowEnded ") + (byUser ? "1" : "0"));
    if (EndsByItself) Inherited::ShowEnded(byUser);
  }
  void GoToObject(TSlideShowObject* obj, bool) override {
    PlayerTestLog.push_back("GoTo " + static_cast<TPlayerTestObject*>(obj)->Name);
  }
  void Pause(bool force) override {
    PlayerTestLog.push_back("Pause");
    Inherited::Pause(force);
  }
  void Resume(bool step) override {
    PlayerTestLog.push_back("Resume");
    Inherited::Resume(step);
  }
  // A reading of the object is still to be done.
  bool ReadingRuns(TSlideShowObject* obj) const { return Readings.Running(obj->GetSerial()); }
  // A reading of the object is asked ahead for the show's next pass; and read.
  bool AskedAheadFor(TSlideShowObject* obj) const { return Readings.AskedAhead(obj->GetSerial()); }
  bool ReadAheadFor(TSlideShowObject* obj) const { return Readings.ReadAhead(obj->GetSerial()); }
  std::int32_t AskContinue() override {
    PlayerTestLog.push_back("Ask");
    return Answer;
  }
  // The end of the show acts by its end action, as the player's own does.
  bool EndsByItself = false;
  std::int32_t Answer = 1;
};

// An info dialog that logs its run and may fail.
class TControlTestInfoDialog : public TInterfaceImp, public IInfoDialog {
  BV_CLASS(TControlTestInfoDialog, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IInfoDialog)
public:
  TControlTestInfoDialog() = default;
  void SetSlideShow(TObject* show) override { Shown = show; }
  void Execute() override {
    PlayerTestLog.push_back("Info");
    if (Fail) throw Exception("kaputt");
  }
  TObject* Shown = nullptr;
  bool Fail = false;
};

std::string VisibleBarItems(TSimpleSlideShowPlayerWindowForm* window) {
  std::string items;
  for (QAction* action : window->ToolBar->actions())
    if (action->isVisible()) items += (items.empty() ? "" : " ") + (action->isSeparator() ? std::string("|") : action->objectName().toStdString());
  return items;
}

TPlayerMessage ControlKey(std::intptr_t key) { return {WM_KEYDOWN_MESSAGE, key, 0}; }

}  // namespace

class ControlWindowTest : public PlayerTest {
protected:
  void SetUp() override {
    PlayerTest::SetUp();
    SetTestClock(50000);
    Control.reset(NewObject<TControlTestPlayer>());
    Settings = static_cast<TStandardSlideShowPlayerProperties*>(Control->Properties.get());
    PlayerItem(Top(), "a", 5000);
    Control->SetSlideShow(Show.get(), false);
    FSavedPrefix = ModuleResourcePrefix(HInstance());
    RegisterModuleResourcePrefix(HInstance(), "brisvue");
  }
  void TearDown() override {
    delete Window;
    Window = nullptr;
    Control.reset();
    PlayerStoryboardChooser() = nullptr;
    if (FSavedPrefix.empty())
      UnregisterModuleResourcePrefix(HInstance());
    else
      RegisterModuleResourcePrefix(HInstance(), FSavedPrefix);
    ClearTestClock();
    PlayerTest::TearDown();
  }
  // Whether the player has its background music's start scheduled.
  bool MusicScheduled() const {
    const std::vector<THighPriorityEvent*> events = Control->HighPriorityEvents.Snapshot();
    return std::any_of(events.begin(), events.end(), [](THighPriorityEvent* event) {
      return dynamic_cast<TBackgroundMusicHighPriorityEvent*>(event) != nullptr;
    });
  }
  // A frame step, as the window's idle timer gives it.
  void IdleStepNow() {
    Control->Window->DelayNextIdle(0);
    Control->IdleStep();
  }
  // A window of the class, initialised for the show; the pointer at Pointer
  // and the focus on the window, as the test sets them.
  template <class W>
  W* Open(bool fullScreen = true) {
    delete Window;
    Control->Properties->FullScreen = fullScreen;
    Control->Properties->WindowWidth = 640;
    Control->Properties->WindowHeight = 480;
    auto* window = new W();
    Window = window;
    window->PointerSource = [this](QPoint& global) {
      global = Window->mapToGlobal(Pointer);
      return true;
    };
    window->FocusSource = [] { return true; };
    window->InfoDialogSource = [this] { return InfoDialog; };
    Control->Window = window;
    window->Init(Control.get(), Control->SlideShow, 0, 0, Control->Properties.get());
    Log();
    return window;
  }

  TOwnedObject<TControlTestPlayer> Control;
  TStandardSlideShowPlayerProperties* Settings = nullptr;
  TSimpleSlideShowPlayerWindowForm* Window = nullptr;
  QPoint Pointer{300, 200};
  IPtr<IInfoDialog> InfoDialog;

private:
  std::string FSavedPrefix;
};

TEST_F(ControlWindowTest, TheBarShowsTheButtonsOfTheBitSetWithTidySeparators) {
  const IPtr<IInfoDialog> dialog = MakeRef<TControlTestInfoDialog>();
  struct Case {
    int Window;  // 0 simple, 1 browser, 2 standard
    std::uint8_t Bits;
    bool Info, Storyboard;
    std::string Items;
  };
  const std::vector<Case> cases = {
      {0, 63, false, false, "PrevBtn PauseBtn PlayBtn NextBtn | MusicBtn SoundBtn | QuitBtn"},
      {0, 63, true, false, "PrevBtn PauseBtn PlayBtn NextBtn | MusicBtn SoundBtn | QuitBtn InfoBtn"},
      {0, 2, false, false, "PauseBtn PlayBtn | QuitBtn"},
      {0, 1 | 32, true, false, "PrevBtn NextBtn | QuitBtn InfoBtn"},
      {0, 8, false, false, "MusicBtn | QuitBtn"},
      {0, 0, true, false, "QuitBtn"},
      {1, 63, true, false, "PrevBtn PauseBtn PlayBtn NextBtn | QuitBtn"},
      {1, 12, false, false, "QuitBtn"},
      {2, 63, false, true, "PrevBtn PauseBtn PlayBtn NextBtn | CatalogBtn | MusicBtn SoundBtn | QuitBtn"},
      {2, 63, false, false, "PrevBtn PauseBtn PlayBtn NextBtn | MusicBtn SoundBtn | QuitBtn"},
      {2, 16 | 4, false, true, "CatalogBtn | SoundBtn | QuitBtn"},
      {2, 16 | 2, false, true, "PauseBtn PlayBtn | CatalogBtn | QuitBtn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Window) + " " + std::to_string(c.Bits));
    Settings->Buttons = c.Bits;
    InfoDialog = c.Info ? dialog : nullptr;
    if (c.Storyboard)
      PlayerStoryboardChooser() = [](QWidget*, TSlideShow*) -> TSlideShowObject* { return nullptr; };
    else
      PlayerStoryboardChooser() = nullptr;
    TSimpleSlideShowPlayerWindowForm* window = nullptr;
    if (c.Window == 0)
      window = Open<TSimpleSlideShowPlayerWindowForm>();
    else if (c.Window == 1)
      window = Open<TBrowserSlideShowPlayerWindowForm>();
    else
      window = Open<TStandardSlideShowPlayerWindowForm>();
    EXPECT_EQ(VisibleBarItems(window), c.Items);
  }
}

TEST_F(ControlWindowTest, KeysAndClicksFollowTheNavigationMode) {
  struct Case {
    std::uint8_t Mode;
    bool ClickNavigation;
    TPlayerMessage Message;
    std::vector<std::string> Log;
    bool BarAfter;  // the bar starts hidden in modes 2 and 3
  };
  const std::vector<Case> cases = {
      {2, false, {513, 0, 0}, {}, false},
      {2, false, {516, 0, 0}, {}, false},
      {2, true, {513, 0, 0}, {"Next"}, false},
      {2, true, {516, 0, 0}, {"Prev"}, false},
      {1, true, {513, 0, 0}, {"Next"}, true},
      {3, true, {513, 0, 0}, {}, true},
      {3, true, {516, 0, 0}, {}, false},
      {3, false, {519, 0, 0}, {"Pause"}, false},
      {2, false, ControlKey(32), {"Pause"}, false},
      {2, false, ControlKey(37), {"Prev"}, false},
      {2, false, ControlKey(39), {"Next"}, false},
      {2, false, ControlKey(33), {}, false},
      {2, false, ControlKey('A'), {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Mode) + " " + std::to_string(c.ClickNavigation) + " " +
                 std::to_string(c.Message.Msg) + " " + std::to_string(c.Message.WParam));
    Settings->NavigationMode = c.Mode;
    Settings->ClickNavigation = c.ClickNavigation;
    Control->Paused = false;
    TSimpleSlideShowPlayerWindowForm* window = Open<TSimpleSlideShowPlayerWindowForm>();
    window->HandleInput(c.Message);
    EXPECT_EQ(Log(), c.Log);
    EXPECT_EQ(window->IsNavigationBarVisible(), c.BarAfter);
  }
  // Through the window's events: a second left click in mode 3 hides the bar
  // again; space resumes a paused show.
  Settings->NavigationMode = 3;
  TSimpleSlideShowPlayerWindowForm* window = Open<TSimpleSlideShowPlayerWindowForm>();
  for (bool visible : {true, false}) {
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window->PaintBox, &click);
    EXPECT_EQ(window->IsNavigationBarVisible(), visible);
  }
  Control->Pause(false);
  EXPECT_FALSE(window->PauseBtn->isEnabled());
  EXPECT_TRUE(window->PlayBtn->isEnabled());
  Log();
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &space);
  EXPECT_EQ(Log(), std::vector<std::string>{"Resume"});
  EXPECT_TRUE(window->PauseBtn->isEnabled());
  // Quit ends the show as the user's choice.
  window->QuitBtn->trigger();
  EXPECT_EQ(Log(), std::vector<std::string>{"ShowEnded 1"});
}

TEST_F(ControlWindowTest, ThePointerHidesAfterTwoStillSecondsOnlyInFullScreen) {
  Settings->NavigationMode = 2;
  // Windowed: never hidden.
  TSimpleSlideShowPlayerWindowForm* window = Open<TSimpleSlideShowPlayerWindowForm>(false);
  AdvanceTestClock(3000);
  window->MouseVisibleTimerTimer();
  EXPECT_TRUE(window->IsPointerShown());

  window = Open<TSimpleSlideShowPlayerWindowForm>(true);
  window->HandleInput({512, 0, 0});
  AdvanceTestClock(2000);
  window->MouseVisibleTimerTimer();
  EXPECT_TRUE(window->IsPointerShown()) << "2000 ms are not yet more than 2000";
  AdvanceTestClock(1);
  window->MouseVisibleTimerTimer();
  EXPECT_FALSE(window->IsPointerShown());
  EXPECT_EQ(window->cursor().shape(), Qt::BlankCursor);
  // Movement within five pixels is no movement; beyond it the pointer and,
  // in mode 2, the bar come back.
  Pointer += QPoint(5, -5);
  window->HandleInput({512, 0, 0});
  EXPECT_FALSE(window->IsPointerShown());
  Pointer += QPoint(1, 0);
  window->HandleInput({512, 0, 0});
  EXPECT_TRUE(window->IsPointerShown());
  EXPECT_TRUE(window->IsNavigationBarVisible());
  // Without the focus, or outside the window, the pointer stays.
  window->FocusSource = [] { return false; };
  AdvanceTestClock(5000);
  window->MouseVisibleTimerTimer();
  EXPECT_TRUE(window->IsPointerShown());
  // Closing the window shows a hidden pointer again and unhooks the player.
  window->FocusSource = [] { return true; };
  window->HideMousePointer(false);
  EXPECT_FALSE(window->IsPointerShown());
  delete Window;
  Window = nullptr;
  EXPECT_FALSE(Control->OnStateChange);
}

TEST_F(ControlWindowTest, InModeTwoTheBarStaysWhileThePointerRestsOnIt) {
  Settings->NavigationMode = 2;
  TSimpleSlideShowPlayerWindowForm* window = Open<TSimpleSlideShowPlayerWindowForm>();
  window->ShowNavigationBar(false);
  const QRect bar = window->NavigationBar->geometry();
  ASSERT_EQ(bar.bottom(), window->height() - 1);
  Pointer = bar.center();
  window->HandleInput({512, 0, 0});
  AdvanceTestClock(2500);
  window->MouseVisibleTimerTimer();
  EXPECT_TRUE(window->IsNavigationBarVisible());
  EXPECT_TRUE(window->IsPointerShown()) << "not hidden over the bar";
  Pointer = QPoint(bar.center().x(), bar.top() - 50);
  window->MouseVisibleTimerTimer();
  EXPECT_FALSE(window->IsNavigationBarVisible());
  EXPECT_FALSE(window->IsPointerShown());
  // The picture leaves the bar's height free when the bar may not cover it.
  Settings->BarOverPicture = false;
  Show->SlideShowProperties()->AspectX = 0;
  window->LayoutPaintBox();
  EXPECT_EQ(window->PaintBox->geometry(), QRect(0, 0, window->width(), window->height() - bar.height()));
}

// Under Qt's own style the bar has the system's colours, not the black of
// the player window behind it: the application's window colour, and text
// that stands out from it, in the bar, its tool bar and its labels.
TEST_F(ControlWindowTest, TheBarShowsTheSystemsColoursOverTheBlackWindow) {
  auto* window = static_cast<TBrowserSlideShowPlayerWindowForm*>(Open<TBrowserSlideShowPlayerWindowForm>());
  window->ShowNavigationBar(true);
  const QColor face = QApplication::palette().color(QPalette::Window);
  ASSERT_GT(qGray(face.rgb()), 100) << "the default style's window colour is light";
  for (QWidget* part : {window->NavigationBar, static_cast<QWidget*>(window->ToolBar),
                        static_cast<QWidget*>(window->ProductLabel), static_cast<QWidget*>(window->LinkLabel)}) {
    SCOPED_TRACE(part->objectName().toStdString());
    const QPalette& palette = part->palette();
    EXPECT_EQ(palette.color(QPalette::Window).rgb(), face.rgb());
    EXPECT_GT(std::abs(qGray(palette.color(QPalette::WindowText).rgb()) - qGray(face.rgb())), 100);
    EXPECT_GT(std::abs(qGray(palette.color(QPalette::ButtonText).rgb()) - qGray(palette.color(QPalette::Button).rgb())),
              100);
  }
  // As painted: the bar's background right of its buttons.
  const QImage bar = window->NavigationBar->grab().toImage();
  const QPoint free(window->ToolBar->geometry().right() + 4, bar.height() / 2);
  ASSERT_LT(free.x(), window->AdvertisingPanel->isVisible() ? window->AdvertisingPanel->x() : bar.width());
  EXPECT_EQ(bar.pixel(free) | 0xFF000000u, face.rgb());
}

// Product and maker stand in one row of the bar: as two words.
TEST_F(ControlWindowTest, TheBarNamesProductAndMakerAsTwoWords) {
  auto* window = static_cast<TBrowserSlideShowPlayerWindowForm*>(Open<TBrowserSlideShowPlayerWindowForm>());
  window->ShowNavigationBar(true);
  ASSERT_FALSE(window->AdvertisingPanel->isHidden()) << "the program's information names a homepage";
  window->AdvertisingPanel->layout()->activate();
  QLabel* product = window->ProductLabel;
  ASSERT_FALSE(product->text().isEmpty());
  ASSERT_FALSE(window->MakerLabel->text().isEmpty());
  const int productEnd = product->x() + product->fontMetrics().horizontalAdvance(product->text());
  EXPECT_GE(window->MakerLabel->x() - productEnd, product->fontMetrics().horizontalAdvance(QLatin1Char(' ')))
      << product->text().toStdString() << window->MakerLabel->text().toStdString();
}

TEST_F(ControlWindowTest, TheBrowserWindowsHiddenButtonsKeysActByTheBits) {
  PullSystem();
  IPtr<TControlTestInfoDialog> dialog = MakeRef<TControlTestInfoDialog>();
  InfoDialog = dialog;
  Settings->Buttons = 63;
  TSimpleSlideShowPlayerWindowForm* window = Open<TBrowserSlideShowPlayerWindowForm>();
  EXPECT_FALSE(window->MusicBtn->isVisible());
  EXPECT_TRUE(window->LogoImage->isHidden());
  TSoundSystem* system = Control->GetSoundSystem();
  ASSERT_NE(system, nullptr);
  window->HandleInput(ControlKey('M'));
  window->HandleInput(ControlKey('S'));
  EXPECT_TRUE(system->MusicList->Muted);
  EXPECT_TRUE(system->SoundList->Muted);
  EXPECT_FALSE(window->MusicBtn->isChecked());
  // Info pauses a playing show for the dialog and resumes it, also when the
  // dialog fails; a paused show stays paused.
  window->HandleInput(ControlKey('I'));
  EXPECT_EQ(Log(), (std::vector<std::string>{"Pause", "Info", "Resume"}));
  EXPECT_EQ(dialog->Shown, static_cast<TObject*>(Control->SlideShow));
  dialog->Fail = true;
  window->HandleInput(ControlKey('I'));
  EXPECT_EQ(Log(), (std::vector<std::string>{"Pause", "Info", "Resume"}));
  EXPECT_FALSE(Control->Paused);
  Control->Pause(false);
  Log();
  window->HandleInput(ControlKey('I'));
  EXPECT_EQ(Log(), std::vector<std::string>{"Info"});
  EXPECT_TRUE(Control->Paused);
  Control->Resume(false);
  Log();
  // Without the bits, or without a dialog, the keys do nothing.
  Settings->Buttons = 1 | 2;
  window->HandleInput(ControlKey('M'));
  window->HandleInput(ControlKey('S'));
  window->HandleInput(ControlKey('I'));
  EXPECT_TRUE(system->MusicList->Muted);
  EXPECT_TRUE(system->SoundList->Muted);
  Settings->Buttons = 63;
  InfoDialog = nullptr;
  window->HandleInput(ControlKey('I'));
  EXPECT_EQ(Log(), std::vector<std::string>{});
  // Closing the browser window resumes a paused show.
  Control->Pause(false);
  Log();
  delete Window;
  Window = nullptr;
  EXPECT_EQ(Log(), std::vector<std::string>{"Resume"});
}

TEST_F(ControlWindowTest, InputQueuedBeforeTheDialogClosedIsDropped) {
  PullSystem();
  TSimpleSlideShowPlayerWindowForm* window = Open<TSimpleSlideShowPlayerWindowForm>();
  QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier));
  QCoreApplication::postEvent(window->PaintBox, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                                Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier));
  window->FlushInputMessages();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(Control->GetSoundSystem()->MusicList->Muted);
  EXPECT_EQ(Log(), std::vector<std::string>{});
  // Later input acts again.
  QKeyEvent music(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &music);
  EXPECT_TRUE(Control->GetSoundSystem()->MusicList->Muted);
}

TEST_F(ControlWindowTest, TheStandardWindowsKeysStoryboardAndLogo) {
  TPlayerTestObject* second = PlayerItem(Top(), "b", 5000);
  (void)second;
  TSlideShow* chooserShow = nullptr;
  int chooserCalls = 0;
  TSlideShowObject* answer = nullptr;
  Settings->NavigationMode = 2;
  // Without a storyboard form "A" and "K" do nothing.
  TStandardSlideShowPlayerWindowForm* window = Open<TStandardSlideShowPlayerWindowForm>();
  EXPECT_FALSE(window->CatalogBtn->isVisible());
  window->HandleInput(ControlKey('A'));
  window->HandleInput(ControlKey(33));
  window->HandleInput(ControlKey(34));
  EXPECT_EQ(Log(), (std::vector<std::string>{"Prev", "Next"}));

  PlayerStoryboardChooser() = [&](QWidget* owner, TSlideShow* show) -> TSlideShowObject* {
    ++chooserCalls;
    EXPECT_EQ(owner, Window);
    EXPECT_TRUE(Control->Paused) << "paused while the storyboard is open";
    chooserShow = show;
    PlayerTestLog.push_back("Storyboard");
    return answer;
  };
  window = Open<TStandardSlideShowPlayerWindowForm>();
  EXPECT_TRUE(window->CatalogBtn->isVisible());
  answer = Control->SlideShow->Objects()->Items(1);
  window->HandleInput(ControlKey('K'));
  EXPECT_EQ(Log(), (std::vector<std::string>{"Pause", "Storyboard", "Resume", "GoTo b"}));
  EXPECT_EQ(chooserShow, Control->SlideShow);
  // Nothing chosen on a paused show: it stays paused and stays where it was.
  answer = nullptr;
  Control->Pause(false);
  Log();
  window->CatalogBtn->trigger();
  EXPECT_EQ(Log(), std::vector<std::string>{"Storyboard"});
  EXPECT_TRUE(Control->Paused);
  Settings->Buttons = 63 & ~16;
  window->HandleInput(ControlKey('A'));
  EXPECT_EQ(chooserCalls, 2);

  // Only a movement of more than five pixels counts, and the first one only
  // marks where the pointer was.
  window = Open<TStandardSlideShowPlayerWindowForm>();
  Pointer = QPoint(3, 3);
  window->HandleInput({512, 0, 0});
  EXPECT_EQ(window->LastActivity, 0);
  Pointer = QPoint(300, 200);
  window->HandleInput({512, 0, 0});
  EXPECT_EQ(window->LastActivity, TickCountMs());
  EXPECT_FALSE(window->IsNavigationBarVisible());
  Pointer = QPoint(320, 200);
  window->HandleInput({512, 0, 0});
  EXPECT_TRUE(window->IsNavigationBarVisible());
  // The timer brings the bar back only for a pointer over its place.
  window->HideNavigationBar();
  Pointer = QPoint(100, 100);
  window->MouseVisibleTimerTimer();
  EXPECT_FALSE(window->IsNavigationBarVisible());
  Pointer = QPoint(100, window->height() - 5);
  window->MouseVisibleTimerTimer();
  EXPECT_TRUE(window->IsNavigationBarVisible());

  // The logo opens the program's homepage.
  std::vector<std::string> opened;
  const TOpenUrlHandler before = SetOpenUrlHandler([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  window->LogoImageClick();
  SetOpenUrlHandler(before);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind("http", 0), 0u);
}

TEST(BrowserPlayerStepWaitTest, TheEventLoopWaitsUntilTheNextStepHasWorkAtMostATenthOfASecond) {
  struct Case {
    bool Paused;
    std::int32_t UntilNextWork;
    std::int32_t Wait;
  };
  for (const Case& c : {Case{true, 0, 100}, Case{true, 17, 100}, Case{false, -1, 100}, Case{false, 0, 0},
                        Case{false, 1, 1}, Case{false, 17, 17}, Case{false, 100, 100}, Case{false, 3000, 100}}) {
    SCOPED_TRACE(std::to_string(c.Paused) + " " + std::to_string(c.UntilNextWork));
    EXPECT_EQ(BrowserPlayerStepWait(c.Paused, c.UntilNextWork), c.Wait);
  }
}

// The browser's player on the test clock, each frame taking 8 ms: a slide
// whose entry asks for every frame (-1, as a transition does) gets a frame
// in every frame of the screen through its one-second entry, although the
// next slide is only seconds away, and no more.
TEST_F(ControlWindowTest, ATransitionWithASlideAfterItRunsAtFullFrameRate) {
  constexpr std::int64_t FrameCostMs = 8;
  PlayerItem(Top(), "entering", 4000)->Delay = -1;
  PlayerItem(Top(), "after", 4000);
  Open<TBrowserSlideShowPlayerWindowForm>();
  Control->StartPlayback(false, nullptr);
  Control->StartClocks(0);
  Log();
  // "a" shows 0-5000, "entering" 5000-9000 with its entry up to 6000,
  // "after" from 9000.
  int entryFrames = 0;
  while (Control->GetExactShowTime() < 6000) {
    const std::int64_t at = Control->GetExactShowTime();
    // As the window's idle timer does before each step.
    Control->Window->DelayNextIdle(0);
    Control->IdleStep();
    for (const std::string& entry : Log())
      if (entry == "play entering" && at >= 5000) ++entryFrames;
    AdvanceTestClock(std::max<std::int64_t>(Control->Window->NextIdleDelay(), FrameCostMs));
  }
  EXPECT_EQ(NamesOf(Control->PendingObjects), std::vector<std::string>{"after"});
  Control->StopPlayback();
  const double screenFrames = Control->Window->RefreshRate();
  EXPECT_GE(entryFrames, screenFrames - 2) << "a frame in every frame of the screen through the entry";
  EXPECT_LE(entryFrames, screenFrames + 1) << "no more frames than the screen shows";
}

// The browser's player rests by the same rule as the program's: what moves
// gets the screen's next frame; a still picture the step at its end; the
// step after the last object's end ends the show.
TEST_F(ControlWindowTest, TheBrowsersPlayerRestsUntilTheNextFrameOfTheScreenAndEndsAtTheShowsEnd) {
  Top()->Clear();
  PlayerItem(Top(), "moving", 1000)->Delay = -1;
  PlayerItem(Top(), "still", 1000)->Delay = 100000;
  Open<TBrowserSlideShowPlayerWindowForm>();
  Control->StartPlayback(false, nullptr);
  Control->StartClocks(0);
  const auto step = [&] {
    Control->Window->DelayNextIdle(0);
    Control->IdleStep();
    return Control->Window->NextIdleDelay();
  };
  step();
  step();
  Log();
  const auto frame = static_cast<std::int32_t>(std::ceil(1000 / Control->Window->RefreshRate()));
  EXPECT_EQ(step(), frame) << "the next frame of the screen";
  AdvanceTestClock(1500 - Control->GetExactShowTime());
  step();
  step();
  EXPECT_EQ(step(), 100) << "a still picture, its end further off";
  AdvanceTestClock(1990 - Control->GetExactShowTime());
  EXPECT_EQ(step(), 11) << "the still picture's end";
  AdvanceTestClock(11);
  Log();
  EXPECT_EQ(step(), 0) << "the step after the last object's end";
  EXPECT_EQ(Log(), std::vector<std::string>{"last still"});
  step();
  EXPECT_EQ(Log(), std::vector<std::string>{"ShowEnded 0"});
  Control->StopPlayback();
}

// The browser's player (F9), reading aside: while a metafile's drawing
// is late, each of its steps returns at once (the drawing still waits), its
// loop rests as while paused, and the show clock stands at the metafile's
// start with the object before it on screen; then the metafile gets its
// whole time.
TEST_F(ControlWindowTest, TheBrowsersPlayerRestsWhileAMetafileIsDrawnAndGivesItItsTime) {
  TTempFolder folder;
  THeldMetafileHelper helper(folder.Path());
  if (!helper.IsValid()) GTEST_SKIP() << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  const TLateMetafilePictures files(folder);
  TSlideShowObject* a = Top()->Items(0);
  TPicSlideShowObject* b = AddPlayerPicture(Top(), files.B, 2000);
  AddPlayerPicture(Top(), files.C, 2000);
  Open<TBrowserSlideShowPlayerWindowForm>();
  Control->ReadsAside = true;
  helper.Hold();
  Control->StartPlayback(false, nullptr);
  Control->StartClocks(0);
  // As the window's idle timer steps, the deliveries drained in between.
  const auto step = [&] {
    Control->Window->DelayNextIdle(0);
    Control->IdleStep();
  };
  ASSERT_TRUE(WaitDrainingFor(
      [&] {
        step();
        return helper.Waiting() == 1;
      },
      std::chrono::seconds(60)));
  // "a" shows 0-5000; the clock would run to 8000.
  for (int i = 0; i < 80; ++i) {
    AdvanceTestClock(100);
    step();
    Drain();
    ASSERT_EQ(helper.Waiting(), 1) << "a step waited for the drawing";
  }
  EXPECT_TRUE(Control->ClockHeld);
  EXPECT_EQ(Control->GetExactShowTime(), 5000);
  EXPECT_EQ(Control->PlayingObjects, std::vector<TSlideShowObject*>{a});
  EXPECT_EQ(Control->Window->NextIdleDelay(), 100) << "the loop rests while the clock stands";
  helper.Release();
  ASSERT_TRUE(WaitDrainingFor(
      [&] {
        step();
        return PlayerListHolds(Control->PlayingObjects, b);
      },
      std::chrono::seconds(60)));
  EXPECT_EQ(Control->GetExactShowTime(), 5000);
  // On until its end at 7000.
  std::int64_t lastOn = 5000;
  for (int i = 0; i < 1000 && Control->GetExactShowTime() < 9000; ++i) {
    AdvanceTestClock(50);
    step();
    Drain();
    if (PlayerListHolds(Control->PlayingObjects, b)) lastOn = Control->GetExactShowTime();
  }
  EXPECT_GE(lastOn, 7000);
  EXPECT_LE(lastOn, 7100);
  Control->StopPlayback();
}

// A picture read aside is on the screen once its reading is delivered,
// while nothing else moves: from the delivery on, no frame step rests
// longer than a frame of the screen (nor until woken) before the picture is
// drawn; at the start, after a seek onto a picture not read yet, and after a
// restart. The music goes with the pictures: its scheduler comes once the
// first picture is ready, and while the show clock stands for a picture the
// music's own clock stands too.
TEST_F(ControlWindowTest, APictureReadAsideIsDrawnOnceDeliveredAndTheMusicWaitsWithIt) {
  TTempFolder folder;
  const TLateMetafilePictures files(folder);
  Top()->Delete(0);
  // Beyond each other's look-ahead: the second is not read while the first
  // plays.
  TPicSlideShowObject* a = AddPlayerPicture(Top(), files.A, 60000);
  TPicSlideShowObject* c = AddPlayerPicture(Top(), files.C, 60000);
  TSoundSystem* system = PullSystem();
  TMusicProperties* music = Control->SlideShow->MusicProperties();
  music->MusicClock = false;
  auto* song = NewObject<TMusicPlayListItem>();
  song->FileName = WriteToneWav(folder, "tone.wav", 8000, 1, 20000);
  music->PlayList->Add(song);
  Open<TBrowserSlideShowPlayerWindowForm>();
  // The song sounds (playing, not paused).
  const auto sounding = [&] {
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    TPlayListLock listLock(music->PlayList.get());
    return song->Sound && song->Sound->IsPlaying() && !song->Sound->IsPaused();
  };
  const auto musicScheduled = [&] { return MusicScheduled(); };
  // As the window's idle timer steps.
  const auto step = [&] { IdleStepNow(); };
  const auto onScreen = [&](TPicSlideShowObject* picture) {
    return PlayerListHolds(Control->PlayingObjects, picture) && picture->GetPlayState() == psPlaying;
  };
  // The first step after the start or seek holds the clock for the picture;
  // the test clock moves, the show's and the music's clocks stand.
  const auto heldFor = [&](TPicSlideShowObject* picture) {
    step();
    ASSERT_TRUE(Control->ClockHeld);
    ASSERT_TRUE(Control->ReadingRuns(picture));
    const std::int64_t show = Control->GetExactShowTime(), music = Control->GetOwnMusicTime();
    AdvanceTestClock(700);
    step();
    EXPECT_EQ(Control->GetExactShowTime(), show);
    EXPECT_EQ(Control->GetOwnMusicTime(), music) << "the music ran on while the show stood";
  };
  const auto drawnOnceDelivered = [&](TPicSlideShowObject* picture) {
    const bool shown = WaitDrainingFor(
        [&] {
          step();
          if (onScreen(picture)) return true;
          if (!Control->ReadingRuns(picture)) {
            const std::int32_t rest = Control->TimeUntilNextWork();
            EXPECT_NE(rest, PlayerIdleUntilWoken) << "delivered, but the loop waits to be woken";
            EXPECT_LE(rest, std::int32_t(std::ceil(Control->FrameInterval())));
          }
          return false;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(Control->ClockHeld);
  };
  Control->StartPlayback(false, nullptr);
  Control->StartClocks(0);
  heldFor(a);
  EXPECT_FALSE(musicScheduled()) << "the music began under a black screen";
  drawnOnceDelivered(a);
  EXPECT_TRUE(musicScheduled());
  // The music's clock goes on with the show's.
  const std::int64_t musicTime = Control->GetOwnMusicTime();
  AdvanceTestClock(100);
  step();
  EXPECT_EQ(Control->GetOwnMusicTime(), musicTime + 100);
  // Each move of the clock wakes the events thread, which starts the song.
  for (int i = 0; i < 2000 && !sounding(); ++i) {
    AdvanceTestClock(10);
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(sounding());

  Control->GoToTime(60000, false);
  heldFor(c);
  EXPECT_FALSE(sounding()) << "the song plays on while the show stands";
  drawnOnceDelivered(c);
  EXPECT_TRUE(sounding());

  Control->Restart();
  heldFor(a);
  EXPECT_FALSE(musicScheduled());
  drawnOnceDelivered(a);
  EXPECT_TRUE(musicScheduled());
  Control->StopPlayback();
}

// The browser's player (F9) with its window shown: the show's clock and the
// music's stand at the start until the window has painted the first picture,
// however long the window system takes; then both go from the start, and the
// music's scheduler comes. The step that drew the first picture leaves the
// next one for later: the paint comes first. A window kept from the screen
// lets the clocks go ScreenHoldLimitMs after the picture was handed to it.
TEST_F(ControlWindowTest, TheClocksStartWhenTheWindowHasPaintedTheFirstPicture) {
  TTempFolder folder;
  const TLateMetafilePictures files(folder);
  Top()->Delete(0);
  TPicSlideShowObject* a = AddPlayerPicture(Top(), files.A, 2000);
  TPicSlideShowObject* c = AddPlayerPicture(Top(), files.C, 2000);
  PullSystem();
  TMusicProperties* music = Control->SlideShow->MusicProperties();
  music->MusicClock = false;
  auto* song = NewObject<TMusicPlayListItem>();
  song->FileName = WriteToneWav(folder, "tone.wav", 8000, 1, 5000);
  music->PlayList->Add(song);
  TSimpleSlideShowPlayerWindowForm* window = Open<TBrowserSlideShowPlayerWindowForm>(false);
  window->show();
  // On the screen (black), as the window is when the show starts.
  for (int i = 0; i < 1000 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
    QCoreApplication::processEvents();
  ASSERT_TRUE(window->windowHandle()->isExposed());
  QCoreApplication::processEvents();
  const auto musicScheduled = [&] { return MusicScheduled(); };
  // As the window's idle timer steps; the window's own events (its paints)
  // wait meanwhile.
  const auto step = [&] { IdleStepNow(); };
  // The first picture read aside and drawn into the buffer, handed to the
  // window, not painted yet.
  const auto drawFirstPicture = [&] {
    Control->StartPlayback(false, nullptr);
    Control->StartClocks(0);
    ASSERT_TRUE(WaitDrainingFor(
        [&] {
          step();
          return PlayerListHolds(Control->PlayingObjects, a) && a->GetPlayState() == psPlaying;
        },
        std::chrono::seconds(60)));
    EXPECT_TRUE(Control->AwaitsScreenPaint());
    EXPECT_FALSE(c->IsInitialized()) << "the next picture prepared before the first was on the screen";
  };

  ASSERT_NO_FATAL_FAILURE(drawFirstPicture());
  // Steps come and time goes by; the window's events wait.
  for (int i = 0; i < 7; ++i) {
    AdvanceTestClock(100);
    step();
  }
  EXPECT_EQ(Control->GetExactShowTime(), 0) << "the show's clock ran before the picture was on the screen";
  EXPECT_EQ(Control->GetOwnMusicTime(), 0) << "the music's clock ran before the picture was on the screen";
  EXPECT_FALSE(musicScheduled()) << "the music began before the first picture";
  // The window paints it; the next step lets the clocks go.
  const std::int64_t paints = window->ScreenPaints();
  for (int i = 0; i < 1000 && window->ScreenPaints() == paints; ++i) QCoreApplication::processEvents();
  ASSERT_GT(window->ScreenPaints(), paints);
  step();
  EXPECT_FALSE(Control->ScreenHeld);
  EXPECT_TRUE(musicScheduled());
  AdvanceTestClock(100);
  step();
  EXPECT_EQ(Control->GetExactShowTime(), 100);
  EXPECT_EQ(Control->GetOwnMusicTime(), 100);
  // The next picture is prepared while the first stands.
  ASSERT_TRUE(WaitDrainingFor([&] { return !Control->ReadingRuns(c); }, std::chrono::seconds(60)));
  for (int i = 0; i < 36 && !c->IsInitialized(); ++i) {
    AdvanceTestClock(50);
    step();
  }
  EXPECT_TRUE(c->IsInitialized());

  // A window that never paints it.
  Control->StopPlayback();
  ASSERT_NO_FATAL_FAILURE(drawFirstPicture());
  EXPECT_EQ(Control->TimeUntilNextWork(), TSlideShowPlayer::ScreenHoldLimitMs);
  AdvanceTestClock(TSlideShowPlayer::ScreenHoldLimitMs - 1);
  step();
  EXPECT_EQ(Control->GetExactShowTime(), 0);
  AdvanceTestClock(1);
  step();
  EXPECT_FALSE(Control->ScreenHeld);
  AdvanceTestClock(100);
  step();
  EXPECT_EQ(Control->GetExactShowTime(), 100);
  Control->StopPlayback();
}

// A show that starts over by itself has its first picture read before its
// end, so that the new pass shows it at once: within the look-ahead time
// before the end, the first picture's reading is asked for the next pass,
// and the restart takes it. The readings take up to ReadTime of the show's
// time (they are delivered only every ReadTime), the look-ahead reaches one
// second. So the first picture is read in time also after a last picture
// shorter than a reading, and in a show of one picture, which is on screen
// while it is read again. A seek back out of the look-ahead's reach forgets
// the reading; at the end it is asked again. A show that ends (1) or asks
// (2, "play again" answered) at its end reads nothing ahead: it restarts
// (when asked to) waiting for the first picture.
TEST_F(ControlWindowTest, ALoopsFirstPictureIsReadBeforeTheLoopStartsOver) {
  constexpr std::int64_t ReadTime = 500, Tick = 50;
  TTempFolder folder;
  const TLateMetafilePictures files(folder);
  struct Case {
    std::string Name;
    std::vector<std::int32_t> Durations;
    std::uint8_t EndAction;
    bool SeekBack;
  };
  const std::vector<Case> cases = {
      {"one picture", {3000}, 0, false},
      {"two pictures", {3000, 3000}, 0, false},
      {"a last picture shorter than a reading", {3000, 100}, 0, false},
      {"a seek back before the end", {3000, 3000}, 0, true},
      {"a show that ends", {3000, 3000}, 1, false},
      {"a show that asks", {3000, 3000}, 2, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.Name);
    while (Top()->GetCount() > 0) Top()->Delete(0);
    std::vector<TPicSlideShowObject*> pictures;
    std::int64_t end = 0;
    for (std::size_t i = 0; i < row.Durations.size(); ++i) {
      pictures.push_back(AddPlayerPicture(Top(), i % 2 == 0 ? files.A : files.C, row.Durations[i]));
      end += row.Durations[i];
    }
    TPicSlideShowObject* first = pictures.front();
    Control->SlideShow->SlideShowProperties()->EndAction = row.EndAction;
    Control->EndsByItself = true;
    Control->Answer = 0;
    Open<TBrowserSlideShowPlayerWindowForm>();
    Control->Properties->LookAheadTime = 1000;
    const auto step = [&] {
      Control->Window->DelayNextIdle(0);
      Control->IdleStep();
    };
    const auto onScreen = [&](TPicSlideShowObject* picture) {
      return PlayerListHolds(Control->PlayingObjects, picture) && picture->GetPlayState() == psPlaying;
    };
    // Every reading asked so far delivered.
    const auto deliver = [&] {
      ASSERT_TRUE(WaitDrainingFor(
          [&] {
            return std::none_of(pictures.begin(), pictures.end(), [&](TPicSlideShowObject* picture) {
              return Control->ReadingRuns(picture) || (Control->AskedAheadFor(picture) && !Control->ReadAheadFor(picture));
            });
          },
          std::chrono::seconds(60)));
    };
    // The show's time on by Tick a step, the readings delivered every
    // ReadTime; true once the show started over.
    std::int64_t lastTime = 0;
    const auto runTo = [&](std::int64_t until) {
      while (Control->GetExactShowTime() < until) {
        AdvanceTestClock(Tick);
        step();
        const std::int64_t now = Control->GetExactShowTime();
        if (now < lastTime) {
          lastTime = now;
          return true;
        }
        if (now / ReadTime != lastTime / ReadTime) deliver();
        lastTime = now;
      }
      return false;
    };
    Control->StartPlayback(false, nullptr);
    Control->StartClocks(0);
    ASSERT_TRUE(WaitDrainingFor(
        [&] {
          step();
          return onScreen(first);
        },
        std::chrono::seconds(60)));
    lastTime = 0;
    const bool loops = row.EndAction == 0;
    // Far from the end nothing is read ahead; the loop rests until the end
    // comes within the look-ahead.
    ASSERT_FALSE(runTo(1000));
    EXPECT_FALSE(Control->AskedAheadFor(first));
    if (row.Durations.size() == 1) {
      EXPECT_LE(Control->TimeUntilNextWork(), end + 1 - 1000 - 1000);
    }
    if (row.SeekBack) {
      ASSERT_FALSE(runTo(end - 400));
      EXPECT_TRUE(Control->AskedAheadFor(first));
      Control->GoToTime(0, true);
      lastTime = 0;
      step();
      EXPECT_FALSE(Control->AskedAheadFor(first)) << "kept beyond the look-ahead";
      ASSERT_TRUE(WaitDrainingFor(
          [&] {
            step();
            return onScreen(first);
          },
          std::chrono::seconds(60)));
    }
    ASSERT_FALSE(runTo(end - 100));
    EXPECT_EQ(Control->AskedAheadFor(first), loops);
    EXPECT_EQ(Control->ReadAheadFor(first), loops);
    for (TPicSlideShowObject* picture : pictures)
      if (picture != first) {
        EXPECT_FALSE(Control->AskedAheadFor(picture)) << "beyond the look-ahead";
      }
    if (row.EndAction == 1) {
      Control->StopPlayback();
      continue;
    }
    Log();
    ASSERT_TRUE(runTo(end + 1000)) << "the show did not start over";
    const std::vector<std::string> log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "ShowEnded 0"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Ask"), loops ? 0 : 1);
    // The step after the restart shows the first picture, the clock at the
    // pass's start, with nothing delivered in between.
    step();
    EXPECT_EQ(Control->GetExactShowTime(), 0);
    if (loops) {
      EXPECT_FALSE(Control->ReadingRuns(first)) << "read again at the restart";
      EXPECT_FALSE(Control->ClockHeld);
      EXPECT_TRUE(onScreen(first)) << "the first picture waits at the restart";
    } else {
      EXPECT_TRUE(Control->ReadingRuns(first));
      EXPECT_TRUE(Control->ClockHeld);
      EXPECT_FALSE(onScreen(first));
    }
    // And the new pass plays on.
    ASSERT_TRUE(WaitDrainingFor(
        [&] {
          step();
          return onScreen(first);
        },
        std::chrono::seconds(60)));
    lastTime = Control->GetExactShowTime();
    ASSERT_FALSE(runTo(row.Durations.front() - 100));
    EXPECT_TRUE(onScreen(first));
    Control->StopPlayback();
  }
}

// The buttons pause, resume and mute under the sound-list lock while the
// events thread takes the same lock (run under ThreadSanitizer too).
TEST_F(ControlWindowTest, ButtonsPauseAndMuteWhileTheEventsThreadRuns) {
  PullSystem();
  // The events thread keeps running through the pauses.
  Control->SlideShow->MusicProperties()->MusicClock = false;
  TSimpleSlideShowPlayerWindowForm* window = Open<TBrowserSlideShowPlayerWindowForm>();
  Control->StartClocks(0);
  Control->StartEventsThread();
  for (int i = 0; i < 200; ++i) {
    window->PauseBtnClick();
    window->HandleInput(ControlKey('M'));
    window->PlayBtnClick();
    window->HandleInput(ControlKey('S'));
    if (i % 20 == 0) AdvanceTestClock(50);
  }
  Control->StopEventsThread();
  EXPECT_FALSE(Control->Paused);
  EXPECT_FALSE(Control->GetSoundSystem()->MusicList->Muted);
  EXPECT_FALSE(Control->GetSoundSystem()->SoundList->Muted);
  EXPECT_TRUE(window->MusicBtn->isChecked());
}
