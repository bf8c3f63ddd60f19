#include "browser/scan/ThumbnailThreads.h"

#include "framework/Bitmap32Int.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/ModuleInstance.h"
#include "framework/WorkProgressInt.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/WorkStop.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/JPEG2000.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowThumbnailInfo.h"
#include "slideshow/UpdateList.h"

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Counts the busy indicator's calls from any thread.
class TCountingWorkProgress : public TInterfaceImp, public INonModalWorkProgress {
  BV_CLASS(TCountingWorkProgress, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, INonModalWorkProgress)
public:
  TCountingWorkProgress() = default;
  void StartWorking() override { ++Starts; }
  void PulseWorking() override { ++Pulses; }
  void StopWorking() override { ++Stops; }
  std::atomic<int> Starts{0}, Pulses{0}, Stops{0};
};

// What the test pictures do while their thumbnail is made: wait at a gate
// the test opens, refuse to be made in a worker, or raise; or wait at the
// gate or for their work's stop (CurrentWorkStop), as a metafile's
// drawing does, and fail when the stop came.
struct TPictureBehaviour {
  std::mutex Mutex;
  std::condition_variable Changed;
  bool GateClosed = false;
  int Waiting = 0;
  int Active = 0;
  int MaxActive = 0;
  int MadeInWorker = 0;
  int MadeInMainThread = 0;
  int Stopped = 0;

  void Reset() {
    std::lock_guard guard(Mutex);
    GateClosed = false;
    Waiting = Active = MaxActive = MadeInWorker = MadeInMainThread = Stopped = 0;
  }
  void Close() {
    std::lock_guard guard(Mutex);
    GateClosed = true;
  }
  void Open() {
    {
      std::lock_guard guard(Mutex);
      GateClosed = false;
    }
    Changed.notify_all();
  }
  int WaitingCount() {
    std::lock_guard guard(Mutex);
    return Waiting;
  }
  int StoppedCount() {
    std::lock_guard guard(Mutex);
    return Stopped;
  }
};
TPictureBehaviour Behaviour;

enum : std::uint8_t { pbPlain = 0, pbGated = 1, pbMainThreadOnly = 2, pbRaises = 4, pbUntilStopped = 8 };

class TTestPicObject : public TExtPicSlideShowObject {
  BV_CLASS(TTestPicObject, TExtPicSlideShowObject)
public:
  TTestPicObject() = default;
  void AssignBase(TSlideShowObject* source) override {
    Inherited::AssignBase(source);
    if (source && source->InheritsFrom(ClassOf<TTestPicObject>())) Flags = static_cast<TTestPicObject*>(source)->Flags;
  }
  bool CanMakeThumbnailInThread() override { return !(Flags & pbMainThreadOnly); }
  bool MakeThumbnail(TThumbnailInfo* info) override {
    {
      std::unique_lock guard(Behaviour.Mutex);
      ++Behaviour.Active;
      Behaviour.MaxActive = std::max(Behaviour.MaxActive, Behaviour.Active);
      if (IsMainThread())
        ++Behaviour.MadeInMainThread;
      else
        ++Behaviour.MadeInWorker;
      if (Flags & pbGated) {
        ++Behaviour.Waiting;
        Behaviour.Changed.notify_all();
        WakeMainThread();
        Behaviour.Changed.wait_for(guard, 20s, [] { return !Behaviour.GateClosed; });
        --Behaviour.Waiting;
      }
      if (Flags & pbUntilStopped) {
        const TWorkStop* stop = CurrentWorkStop();
        const auto stopped = [stop] { return stop != nullptr && stop->Stopped(); };
        ++Behaviour.Waiting;
        Behaviour.Changed.notify_all();
        WakeMainThread();
        // The stop has no wake of its own here: looked at every few ms.
        const auto due = std::chrono::steady_clock::now() + 20s;
        while (!stopped() && Behaviour.GateClosed && std::chrono::steady_clock::now() < due)
          Behaviour.Changed.wait_for(guard, 2ms);
        --Behaviour.Waiting;
        if (stopped()) {
          ++Behaviour.Stopped;
          --Behaviour.Active;
          return false;
        }
      }
    }
    bool made = false;
    try {
      if (Flags & pbRaises) throw std::runtime_error("kaputt");
      made = Inherited::MakeThumbnail(info);
    } catch (...) {
      std::lock_guard guard(Behaviour.Mutex);
      --Behaviour.Active;
      throw;
    }
    std::lock_guard guard(Behaviour.Mutex);
    --Behaviour.Active;
    return made;
  }
  std::uint8_t Flags = pbPlain;
};

struct TRecord {
  TObjectSerial Serial;
  std::uint16_t Code;
  std::uint8_t Kind;
  std::string Path;
};

// The main application's side of the pool, as the threads need it: the
// current slideshow, the next object in tree order, and a change record for
// each thumbnail that arrives for an object still in the slideshow.
class TThumbnailHost {
public:
  TThumbnailHost() : Show(NewObject<TSlideShow>()), Handler(std::make_shared<TThumbnailThreadEventHandler>()) {
    Handler->GetSlideShow = [this] { return Show.get(); };
    Handler->OnThumbnailThreadStopped = [this](TThumbnailThread* thread, bool done, TSlideShowObject*&) {
      if (done) ThumbnailReady(thread->CurrentObject(), thread->WorkCopy());
    };
    Pool.OnGetNextObject = [this](TSlideShowObject* last, TSlideShowObject*& next) {
      next = Show->GetNextObject(last && ObjectLiesInSlideShow(Show.get(), last) ? last : nullptr);
    };
    Pool.OnThumbnailReady = [this](TSlideShowObject* obj, TSlideShowObject* copy) { ThumbnailReady(obj, copy); };
    Pool.StoppedThreadHandler = TThumbnailThreadEventHandler::MakeEvent(Handler);
  }
  ~TThumbnailHost() { Handler->Detach(); }

  void ThumbnailReady(TSlideShowObject* obj, TSlideShowObject* copy) {
    if (!copy || !ObjectLiesInSlideShow(Show.get(), obj)) return;
    if (!CopyThumbnailFromWorkCopy(obj, copy)) return;
    const TPath path = obj->GetPath();
    Show->AddChange(nullptr, obj, &path, 32, 0);
    // What DispatchChanges hands the views.
    TUpdateList* changes = Show->Changes();
    for (std::int32_t i = 0; i < changes->Count(); ++i) {
      const TUpdateRecord record = changes->GetChange(i);
      Records.push_back({record.ObjSerial, record.Code, record.Kind, record.Path ? PathText(*record.Path) : ""});
    }
    Show->ClearChanges();
  }
  static std::string PathText(const TPath& path) {
    std::string text;
    for (std::int32_t i = 0; i < path.Count(); ++i) text += (i ? "." : "") + std::to_string(path.GetItem(i));
    return text;
  }
  // The new slideshow replaces the old one, as a main application does.
  void NewSlideShow(bool keepOld) {
    Pool.StopThreads();
    if (keepOld) Old = std::move(Show);
    Show.reset(NewObject<TSlideShow>());
  }
  // Earlier edits of the test slideshow are no concern of the threads.
  void StartThreads() {
    Show->ClearChanges();
    Pool.StartThreads();
  }
  bool Idle() { return !Pool.Running() && Pool.StoppedCount() == 0; }

  TOwnedObject<TSlideShow> Show;
  TOwnedObject<TSlideShow> Old;
  std::shared_ptr<TThumbnailThreadEventHandler> Handler;
  std::vector<TRecord> Records;
  TThumbnailThreads Pool;
};

class ThumbnailThreadsTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bvthumbXXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
    OwnRegistration = GetClass("TExtPicSlideShowObject") == nullptr;
    if (OwnRegistration) RegisterPicSlideShowObjectClasses();
    Behaviour.Reset();
    SetTestClock(0);
    IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
    ASSERT_TRUE(factory);
    Kept = TryCreateInterface<INonModalWorkProgress>();
    factory->UnregisterInterface(IIDOf<INonModalWorkProgress>());
    Progress = NewObject<TCountingWorkProgress>();
    ProgressHold = IPtr<INonModalWorkProgress>(Progress);
    factory->RegisterSingleton(IIDOf<INonModalWorkProgress>(), ProgressHold.get(), HInstance());
  }
  void TearDown() override {
    IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
    factory->UnregisterInterface(IIDOf<INonModalWorkProgress>());
    if (Kept) factory->RegisterSingleton(IIDOf<INonModalWorkProgress>(), Kept.get(), HInstance());
    ClearTestClock();
    EXPECT_FALSE(GetThumbnailLock().Held());
    if (OwnRegistration) UnregisterPicSlideShowObjectClasses();
    std::error_code error;
    fs::remove_all(Dir, error);
  }

  std::string WritePicture(const std::string& name, const char* format) {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const std::string path = Dir + "/" + name;
    EXPECT_TRUE(image.save(QString::fromStdString(path), format));
    return path;
  }
  TTestPicObject* AddPicture(TSlideShow* show, const std::string& file, std::uint8_t flags = pbPlain) {
    auto* obj = NewObject<TTestPicObject>();
    obj->Flags = flags;
    show->Objects()->Add(obj);
    obj->SetFileName(file);
    return obj;
  }
  // Drains the main-thread queue until done answers true; the test clock
  // moves on meanwhile, so back-off sleeps pass without real waiting.
  static bool RunUntil(const std::function<bool()>& done) {
    return WaitDrainingFor(
        [&] {
          AdvanceTestClock(50);
          return done();
        },
        20s);
  }
  static std::vector<TObjectSerial> Serials(const std::vector<TRecord>& records) {
    std::vector<TObjectSerial> result;
    for (const TRecord& record : records) result.push_back(record.Serial);
    return result;
  }

  std::string Dir;
  bool OwnRegistration = false;
  IPtr<INonModalWorkProgress> Kept;
  TCountingWorkProgress* Progress = nullptr;
  IPtr<INonModalWorkProgress> ProgressHold;
};

// --- the back-off on the lock ---

TEST(ThumbnailLockBackOff, RisesBy50UpTo1000) {
  const std::vector<std::pair<int, int>> cases = {{1, 100}, {2, 150}, {3, 200}, {17, 900}, {18, 950},
                                                  {19, 1000}, {20, 1000}, {30, 1000}};
  for (auto [k, ms] : cases) EXPECT_EQ(ThumbnailLockBackOffMs(k), ms) << "sleep " << k;
}

// A single thread against a lock the test holds, watched sleep by sleep.
class BackOffTest : public ThumbnailThreadsTest {
protected:
  void StartBlockedThread() {
    ASSERT_TRUE(GetThumbnailLock().TryEnter());
    Thread = std::make_unique<TThumbnailThread>();
    Thread->OnNeedObject = [](TThumbnailThread*, bool, TSlideShowObject*& next) { next = nullptr; };
    Thread->OnBackOff = [this](std::int32_t k, std::int32_t ms) {
      std::lock_guard guard(Mutex);
      Sleeps.push_back({k, ms});
      WakeMainThread();
    };
    Thread->Start();
  }
  std::size_t SleepCount() {
    std::lock_guard guard(Mutex);
    return Sleeps.size();
  }
  // Waits for the k-th sleep to begin, then moves the clock to its end.
  void PassSleep(std::size_t k) {
    ASSERT_TRUE(WaitDrainingFor([&] { return SleepCount() >= k; }, 20s)) << "sleep " << k;
    std::lock_guard guard(Mutex);
    ASSERT_EQ(Sleeps.size(), k);
    AdvanceTestClock(Sleeps.back().second);
  }

  std::unique_ptr<TThumbnailThread> Thread;
  std::mutex Mutex;
  std::vector<std::pair<int, int>> Sleeps;
};

TEST_F(BackOffTest, SleepsThirtyTimesOnTheClockThenWaitsForTheLock) {
  StartBlockedThread();
  for (std::size_t k = 1; k <= 30; ++k) PassSleep(k);
  // No 31st sleep: the thread now blocks until the lock is free.
  GetThumbnailLock().Leave();
  ASSERT_TRUE(WaitDrainingFor([&] { return Thread->Finished(); }, 20s));
  EXPECT_TRUE(Thread->TookLock());
  ASSERT_EQ(Sleeps.size(), 30u);
  for (std::size_t i = 0; i < Sleeps.size(); ++i) {
    EXPECT_EQ(Sleeps[i].first, static_cast<int>(i) + 1);
    EXPECT_EQ(Sleeps[i].second, std::min<int>(50 * (static_cast<int>(i) + 2), 1000)) << "sleep " << i + 1;
  }
  EXPECT_EQ(Progress->Starts.load(), 1);
  EXPECT_EQ(Progress->Stops.load(), 1);
}

TEST_F(BackOffTest, SleepEndsOnlyWhenTheClockReachesItsEnd) {
  StartBlockedThread();
  ASSERT_TRUE(WaitDrainingFor([&] { return SleepCount() == 1; }, 20s));
  AdvanceTestClock(99);
  // The thread re-checks the clock; one millisecond short it keeps sleeping.
  EXPECT_FALSE(WaitDrainingFor([&] { return SleepCount() > 1; }, 50ms));
  AdvanceTestClock(1);
  EXPECT_TRUE(WaitDrainingFor([&] { return SleepCount() == 2; }, 20s));
  Thread->Terminate();
  ASSERT_TRUE(WaitDrainingFor([&] { return Thread->Finished(); }, 20s));
  GetThumbnailLock().Leave();
}

TEST_F(BackOffTest, TerminateWhileWaitingEndsWithoutTheLock) {
  // Told to end during the 1st, 5th and 30th sleep, and in the blocking wait
  // that follows the 30th.
  for (std::size_t passed : {0u, 4u, 29u, 30u}) {
    SCOPED_TRACE(passed);
    {
      std::lock_guard guard(Mutex);
      Sleeps.clear();
    }
    Progress->Starts = Progress->Stops = 0;
    StartBlockedThread();
    for (std::size_t k = 1; k <= passed; ++k) PassSleep(k);
    if (passed < 30) {
      ASSERT_TRUE(WaitDrainingFor([&] { return SleepCount() == passed + 1; }, 20s));
    }
    Thread->Terminate();
    ASSERT_TRUE(WaitDrainingFor([&] { return Thread->Finished(); }, 20s));
    EXPECT_FALSE(Thread->TookLock());
    EXPECT_EQ(Progress->Starts.load(), 0);
    EXPECT_EQ(Progress->Stops.load(), 0);
    // The test still holds the lock: the ending thread did not leave it.
    EXPECT_TRUE(GetThumbnailLock().Held());
    EXPECT_FALSE(GetThumbnailLock().TryEnter());
    Thread.reset();
    GetThumbnailLock().Leave();
  }
}

// --- the pool and the hand-over ---

TEST_F(ThumbnailThreadsTest, EveryPictureGetsItsThumbnailOrItsFailureAndOneChangeRecord) {
  TThumbnailHost host;
  host.Show->SetFileName(Dir + "/show.bvs");
  // A PNG that ends inside its header chunk.
  const std::string broken = Dir + "/kaputt.png";
  std::ofstream(broken, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 18);
  // A JPEG 2000 picture, and a LuraWave file, which no codec here reads.
  const std::string jpeg2000 = Dir + "/f.jp2";
  {
    std::unique_ptr<TJPEG2000Image> picture(NewObject<TJPEG2000Image>());
    picture->SetSize(48, 32);
    picture->SaveToFile(jpeg2000);
  }
  const std::string luraWave = Dir + "/g.lwf";
  std::ofstream(luraWave, std::ios::binary) << "LWF picture";
  std::vector<TTestPicObject*> all = {
      AddPicture(host.Show.get(), WritePicture("a.bmp", "BMP")),
      AddPicture(host.Show.get(), WritePicture("b.jpg", "JPG")),
      AddPicture(host.Show.get(), WritePicture("c.bmp", "BMP"), pbMainThreadOnly),
      AddPicture(host.Show.get(), Dir + "/fehlt.bmp"),
      AddPicture(host.Show.get(), WritePicture("d.bmp", "BMP"), pbRaises),
      AddPicture(host.Show.get(), broken),
      AddPicture(host.Show.get(), WritePicture("e.jpg", "JPG")),
      AddPicture(host.Show.get(), jpeg2000),
      AddPicture(host.Show.get(), luraWave),
  };
  const std::set<TTestPicObject*> failed = {all[3], all[4], all[5], all[8]};

  host.StartThreads();
  EXPECT_TRUE(host.Pool.Running());
  ASSERT_TRUE(RunUntil([&] { return host.Idle(); }));

  // A missing file, a raising object, a broken picture and a LuraWave file end as failed
  // thumbnails, which the catalog marks as such; the rest go on.
  ASSERT_EQ(host.Records.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(host.Records[i].Serial, all[i]->GetSerial());
    EXPECT_EQ(host.Records[i].Code, 32);
    EXPECT_EQ(host.Records[i].Kind, 0);
    EXPECT_EQ(host.Records[i].Path, std::to_string(i));
    EXPECT_TRUE(all[i]->HasThumbnail());
    IPtr<IBitmap32> bitmap;
    all[i]->GetThumbnailInterface(40, 30, bitmap);
    EXPECT_EQ(bitmap == nullptr, failed.count(all[i]) == 1);
    // A failure is tried again on the next pass.
    TSlideShowThumbnailInfo info(all[i]);
    EXPECT_EQ(all[i]->IsThumbnailValid(&info), failed.count(all[i]) == 0);
  }
  EXPECT_EQ(Behaviour.MadeInMainThread, 1);
  EXPECT_EQ(Behaviour.MaxActive, 1);
  EXPECT_EQ(Progress->Starts.load(), 1);
  EXPECT_EQ(Progress->Stops.load(), 1);
}

TEST_F(ThumbnailThreadsTest, PngSuitesBrokenFilesEndAsFailedThumbnails) {
  const std::string folder = std::string(BRISVUE_CORPORA_DIR) + "/pngsuite/png";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no PngSuite at " << folder;
  TThumbnailHost host;
  std::vector<TTestPicObject*> broken;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name[0] == 'x' && entry.path().extension() == ".png")
      broken.push_back(AddPicture(host.Show.get(), entry.path().string()));
  }
  ASSERT_FALSE(broken.empty());
  host.StartThreads();
  ASSERT_TRUE(RunUntil([&] { return host.Idle(); }));
  EXPECT_EQ(host.Records.size(), broken.size());
  for (TTestPicObject* obj : broken) {
    IPtr<IBitmap32> bitmap;
    obj->GetThumbnailInterface(40, 30, bitmap);
    EXPECT_TRUE(obj->HasThumbnail() && !bitmap) << obj->GetFileName();
  }
}

TEST_F(ThumbnailThreadsTest, EmptyOrValidSlideShowFinishesWithoutRecords) {
  for (bool withValidPictures : {false, true}) {
    SCOPED_TRACE(withValidPictures);
    TThumbnailHost host;
    if (withValidPictures) {
      for (const char* name : {"v1.bmp", "v2.jpg"}) {
        TTestPicObject* obj = AddPicture(host.Show.get(), WritePicture(name, name[3] == 'b' ? "BMP" : "JPG"));
        TSlideShowThumbnailInfo info(obj);
        ASSERT_TRUE(obj->MakeThumbnail(&info));
      }
    }
    Behaviour.Reset();
    host.StartThreads();
    ASSERT_TRUE(RunUntil([&] { return host.Idle(); }));
    EXPECT_TRUE(host.Records.empty());
    EXPECT_FALSE(host.Pool.Running());
    EXPECT_EQ(Behaviour.MadeInWorker + Behaviour.MadeInMainThread, 0);
  }
}

TEST_F(ThumbnailThreadsTest, RestartLetsTheReleasedThreadDeliverFirst) {
  TThumbnailHost host;
  TTestPicObject* first = AddPicture(host.Show.get(), WritePicture("a.bmp", "BMP"), pbGated);
  TTestPicObject* second = AddPicture(host.Show.get(), WritePicture("b.bmp", "BMP"));
  TTestPicObject* third = AddPicture(host.Show.get(), WritePicture("c.jpg", "JPG"));
  Behaviour.Close();
  host.StartThreads();
  ASSERT_TRUE(RunUntil([&] { return Behaviour.WaitingCount() == 1; }));
  EXPECT_TRUE(host.Pool.IsObjectInWork(first));
  EXPECT_FALSE(host.Pool.IsObjectInWork(second));

  // The restart releases the working thread and starts a new one, which
  // must wait for the lock.
  host.StartThreads();
  EXPECT_EQ(host.Pool.StoppedCount(), 1u);
  EXPECT_FALSE(host.Pool.IsObjectInWork(first));
  Behaviour.Open();
  ASSERT_TRUE(RunUntil([&] { return host.Idle(); }));

  // The first object is delivered once, by the released thread; the new one
  // finds it valid and makes the other two.
  EXPECT_EQ(Serials(host.Records),
            (std::vector<TObjectSerial>{first->GetSerial(), second->GetSerial(), third->GetSerial()}));
  EXPECT_EQ(Behaviour.MadeInWorker, 3);
  EXPECT_EQ(Behaviour.MaxActive, 1);
  EXPECT_EQ(Progress->Starts.load(), 2);
  EXPECT_EQ(Progress->Stops.load(), 2);
}

TEST_F(ThumbnailThreadsTest, LateThumbnailForAnOldSlideShowIsDropped) {
  // The old slideshow is freed, or kept but no longer the current one.
  for (bool keepOld : {false, true}) {
    SCOPED_TRACE(keepOld);
    Behaviour.Reset();
    TThumbnailHost host;
    AddPicture(host.Show.get(), WritePicture("old.bmp", "BMP"), pbGated);
    Behaviour.Close();
    host.StartThreads();
    ASSERT_TRUE(RunUntil([&] { return Behaviour.WaitingCount() == 1; }));

    host.NewSlideShow(keepOld);
    TTestPicObject* fresh = AddPicture(host.Show.get(), WritePicture("new.jpg", "JPG"));
    host.StartThreads();
    Behaviour.Open();
    ASSERT_TRUE(RunUntil([&] { return host.Idle(); }));
    EXPECT_EQ(Serials(host.Records), std::vector<TObjectSerial>{fresh->GetSerial()});
  }
}

TEST_F(ThumbnailThreadsTest, ObjectDeletedInWorkIsNotFoundAgain) {
  TThumbnailHost host;
  TTestPicObject* doomed = AddPicture(host.Show.get(), WritePicture("a.bmp", "BMP"), pbGated);
  TTestPicObject* kept = AddPicture(host.Show.get(), WritePicture("b.bmp", "BMP"));
  Behaviour.Close();
  host.StartThreads();
  ASSERT_TRUE(RunUntil([&] { return Behaviour.WaitingCount() == 1; }));
  const TObjectSerial doomedSerial = doomed->GetSerial();
  host.Show->Objects()->Delete(0);
  Behaviour.Open();
  ASSERT_TRUE(RunUntil([&] { return host.Idle(); }));
  EXPECT_EQ(Serials(host.Records), std::vector<TObjectSerial>{kept->GetSerial()});
  EXPECT_FALSE(ObjectSerialAlive(doomedSerial));
}

TEST_F(ThumbnailThreadsTest, AnOutdatedThumbnailDrawsWhileTheWorkerMakesItAgain) {
  TThumbnailHost host;
  const std::string file = WritePicture("a.jpg", "JPG");
  TTestPicObject* obj = AddPicture(host.Show.get(), file);
  {
    TSlideShowThumbnailInfo info(obj);
    ASSERT_TRUE(obj->MakeThumbnail(&info));
  }
  auto height = [&] {
    TOwnedObject<TBitmap32Imp> drawn = obj->GetThumbnailBitmap(0, 0);
    return drawn ? drawn->Height() : 0;
  };
  const int oldHeight = height();
  ASSERT_GT(oldHeight, 0);
  // Another picture under the name: the thumbnail is out of date.
  QImage wider(64, 24, QImage::Format_RGB32);
  wider.fill(Qt::darkRed);
  ASSERT_TRUE(wider.save(QString::fromStdString(file), "JPG"));

  Behaviour.Reset();
  obj->Flags = pbGated;
  Behaviour.Close();
  host.StartThreads();
  ASSERT_TRUE(RunUntil([&] { return Behaviour.WaitingCount() == 1; }));
  // The worker's copy shows the object's bytes; the worker lets go of them
  // and makes new ones while the main thread goes on drawing the old.
  EXPECT_EQ(height(), oldHeight);
  Behaviour.Open();
  ASSERT_TRUE(RunUntil([&] {
    EXPECT_GT(height(), 0);
    return host.Idle();
  }));
  EXPECT_EQ(Serials(host.Records), std::vector<TObjectSerial>{obj->GetSerial()});
  TSlideShowThumbnailInfo info(obj);
  EXPECT_TRUE(obj->IsThumbnailValid(&info));
  EXPECT_LT(height(), oldHeight);
}

// The pool's end stops the work of its threads: a thumbnail that would take
// long (a metafile the helper draws for seconds) is given up at once, so the
// end does not wait for it. A restart only releases the thread in work,
// which goes on with its object.
TEST_F(ThumbnailThreadsTest, ShutDownStopsTheThumbnailInWork) {
  auto host = std::make_unique<TThumbnailHost>();
  AddPicture(host->Show.get(), WritePicture("a.bmp", "BMP"), pbUntilStopped);
  AddPicture(host->Show.get(), WritePicture("b.bmp", "BMP"));
  Behaviour.Close();
  host->StartThreads();
  ASSERT_TRUE(RunUntil([&] { return Behaviour.WaitingCount() == 1; }));
  host->StartThreads();
  ASSERT_EQ(host->Pool.StoppedCount(), 1u);
  // Two seconds on the clock: the new thread backs off from the lock the
  // released one holds.
  ASSERT_TRUE(RunUntil([&] { return TickCountMs() >= 2000; }));
  EXPECT_EQ(Behaviour.StoppedCount(), 0) << "a restart stopped the thumbnail in work";
  EXPECT_EQ(Behaviour.WaitingCount(), 1);

  const auto ending = std::chrono::steady_clock::now();
  host.reset();
  const auto ended = std::chrono::steady_clock::now();
  EXPECT_EQ(Behaviour.StoppedCount(), 1) << "the thumbnail in work was not stopped";
  EXPECT_LT(ended - ending, TThumbnailThreads::ShutDownTimeout / 2);
  // A thread the end left behind goes on once the gate opens, and frees
  // itself.
  Behaviour.Open();
  EXPECT_TRUE(RunUntil([&] { return Behaviour.WaitingCount() == 0 && !GetThumbnailLock().Held(); }));
  Drain();
}

TEST_F(ThumbnailThreadsTest, ShutDownWaitsForTheThreadInWork) {
  std::vector<TRecord> records;
  {
    TThumbnailHost host;
    AddPicture(host.Show.get(), WritePicture("a.bmp", "BMP"), pbGated);
    AddPicture(host.Show.get(), WritePicture("b.bmp", "BMP"));
    Behaviour.Close();
    host.StartThreads();
    ASSERT_TRUE(RunUntil([&] { return Behaviour.WaitingCount() == 1; }));
    // The pool's shut-down drains the main-thread queue while it waits;
    // that opens the gate.
    Queue([] { Behaviour.Open(); });
    host.Handler->Detach();
    records = host.Records;
  }
  EXPECT_TRUE(records.empty());
  EXPECT_FALSE(GetThumbnailLock().Held());
  EXPECT_EQ(Behaviour.WaitingCount(), 0);
  EXPECT_EQ(Progress->Starts.load(), 1);
  EXPECT_EQ(Progress->Stops.load(), 1);
  // Nothing of the ended thread is left in the queue.
  Drain();
}

}  // namespace
