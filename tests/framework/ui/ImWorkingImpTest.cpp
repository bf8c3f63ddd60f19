#include "framework/ui/ImWorkingImp.h"

#include "framework/DirManagerImp.h"
#include "framework/LanguageAccess.h"
#include "framework/Localizer.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "../ScratchFactories.h"
#include "../TempFolder.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 30s;

const std::string kGifSuite = std::string(BRISVUE_CORPORA_DIR) + "/gif-test-suite/test-suite/";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh busy window over a factory of its own whose "DataDir" is an empty
// temporary folder, on the test clock.
class BusyWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Pumping is the program's own, installed with the widget units (the
    // window's exposure comes through it).
    SetTestClock(10000);
    Factories.Factory->RegisterSingleton(IIDOf<IDirManager>(), static_cast<IDirManager*>(Dirs.get()), HInstance());
    Dirs->SetDir("DataDir", DataDir.Path(), nullptr);
  }
  void TearDown() override {
    Progress = nullptr;
    ClearTestClock();
    Drain();
  }

  // A GIF of the test suite copied into "DataDir"; false when the suite is absent.
  bool AddSuiteGif(const std::string& name) {
    if (!std::filesystem::exists(kGifSuite + name)) return false;
    DataDir.Write(name, ReadFile(kGifSuite + name));
    return true;
  }

  TImWorkingForm* Form() const { return Progress->GetForm(); }

  // Moves the clock one step interval on and waits until the update thread
  // has seen it, without draining.
  void Tick(std::int64_t ticksExpected) {
    AdvanceTestClock(TUpdateThread::kStepIntervalMs);
    ASSERT_TRUE(Progress->GetAnimatorThread()->WaitForTicks(ticksExpected, kPatience));
  }

  TScratchFactories Factories;
  IPtr<TDirManager> Dirs = MakeRef<TDirManager>();
  TTempFolder DataDir;
  IPtr<TWorkProgress> Progress = MakeRef<TWorkProgress>();
};

TEST_F(BusyWindowTest, NestedStartsKeepTheLastCaptionUntilTheLastStop) {
  Progress->StopWorking();  // without a window: nothing
  EXPECT_EQ(Form(), nullptr);
  EXPECT_EQ(Progress->GetNestCount(), 0);

  Progress->StartWorking("a");
  QPointer<TImWorkingForm> form = Form();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->CaptionLabel->text(), "a");
  ASSERT_NE(Progress->GetAnimatorThread(), nullptr);
  EXPECT_TRUE(Progress->GetAnimatorThread()->Running());

  Progress->StartWorking("b");
  EXPECT_EQ(Form(), form.data());  // the same window
  Progress->SetWorkingCaption("");  // an empty caption changes nothing
  Progress->StopWorking();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->CaptionText, "b");
  EXPECT_EQ(form->CaptionLabel->text(), "b");
  EXPECT_EQ(Progress->GetNestCount(), 1);

  Progress->StopWorking();
  EXPECT_EQ(form, nullptr);  // freed
  EXPECT_EQ(Form(), nullptr);
  EXPECT_EQ(Progress->GetAnimatorThread(), nullptr);
  EXPECT_EQ(Progress->GetNestCount(), 0);

  Progress->StopWorking();  // one stop too many: still nothing
  EXPECT_EQ(Progress->GetNestCount(), 0);
}

// Without a usable GIF the window shows its text in place of a picture.
TEST_F(BusyWindowTest, WithoutAPictureTheTextShows) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // in "DataDir"
    bool withDirManager;
  } cases[] = {
      {"empty folder", {}, true},
      {"other files only", {{"picture.png", "x"}, {"gif", "x"}, {"sub/inner.gif", "GIF89a"}}, true},
      {"broken GIF", {{"broken.gif", std::string("GIF89a\x02\x00\x02\x00", 10)}}, true},
      {"not a GIF at all", {{"text.gif", "hello"}}, true},
      {"no folder registry", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFolder folder;
    for (const auto& [name, contents] : c.files) folder.Write(name, contents);
    Dirs->SetDir("DataDir", folder.Path(), nullptr);
    if (!c.withDirManager) Factories.Factory->UnregisterInterface(IIDOf<IDirManager>());

    IPtr<TWorkProgress> progress = MakeRef<TWorkProgress>();
    progress->StartWorking("");
    ASSERT_NE(progress->GetForm(), nullptr);
    EXPECT_EQ(progress->GetForm()->Panel->text(), "Bitte warten...");
    EXPECT_FALSE(progress->GetForm()->Animator->HasPicture());
    EXPECT_TRUE(progress->GetForm()->isVisible());
    progress->StopWorking();
    EXPECT_EQ(progress->GetForm(), nullptr);

    if (!c.withDirManager)
      Factories.Factory->RegisterSingleton(IIDOf<IDirManager>(), static_cast<IDirManager*>(Dirs.get()), HInstance());
  }
}

// The pixels a frame of the suite's "animation" should show: its reference
// pixels, pure white see-through.
std::array<QRgb, 4> ExpectedAnimationFrame(int frame) {
  const std::string rgba = ReadFile(kGifSuite + "animation." + std::to_string(frame) + ".rgba");
  std::array<QRgb, 4> pixels{};
  for (std::size_t i = 0; i < pixels.size() && rgba.size() >= 16; ++i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(rgba[4 * i + k]); };
    const QRgb colour = qRgba(byte(0), byte(1), byte(2), byte(3));
    pixels[i] = (colour & 0x00FFFFFFu) == 0x00FFFFFFu ? 0u : colour;
  }
  return pixels;
}

std::array<QRgb, 4> ShownFrame(const TGIFAnimator& animator) {
  const QImage& image = animator.FrameImage();
  if (image.width() != 2 || image.height() != 2) return {};
  return {image.pixel(0, 0), image.pixel(1, 0), image.pixel(0, 1), image.pixel(1, 1)};
}

// The picture moves one frame each time the clock has passed 50 ms and the
// main thread has drained; it wraps after the last frame. Every paint of the
// picture runs in the main thread.
TEST_F(BusyWindowTest, ClockAndDrainingMoveTheGifFrameByFrame) {
  if (!AddSuiteGif("animation.gif")) GTEST_SKIP() << "no GIF test suite at " << kGifSuite;
  DataDir.Write("notes.txt", "not a picture");

  Progress->StartWorking("frames");
  TImWorkingForm* form = Form();
  ASSERT_NE(form, nullptr);
  TGIFAnimator& animator = *form->Animator;
  ASSERT_TRUE(animator.HasPicture());
  EXPECT_EQ(form->Panel->text(), "");  // the picture covers the text
  EXPECT_EQ(animator.FrameIndex(), 0);
  EXPECT_EQ(ShownFrame(animator), ExpectedAnimationFrame(0));

  const int expectedFrames[] = {1, 2, 3, 0, 1};
  std::int64_t ticks = 0;
  for (int expected : expectedFrames) {
    SCOPED_TRACE(expected);
    const int paintsBefore = animator.PaintCount();
    AdvanceTestClock(TUpdateThread::kStepIntervalMs);
    ++ticks;
    ASSERT_TRUE(WaitDrainingFor([&] { return animator.FrameIndex() == expected; }, kPatience));
    EXPECT_EQ(ShownFrame(animator), ExpectedAnimationFrame(expected));
    EXPECT_GT(animator.PaintCount(), paintsBefore);  // repainted at once
  }
  EXPECT_EQ(Progress->GetAnimatorThread()->GetTickCount(), ticks);
  EXPECT_EQ(animator.PaintsOutsideMainThread(), 0);
  Progress->StopWorking();
}

// While the main thread does not drain, the update thread keeps one step
// queued, never more, and the picture stands still.
TEST_F(BusyWindowTest, AtMostOneFrameStepWaitsForTheMainThread) {
  if (!AddSuiteGif("animation.gif")) GTEST_SKIP() << "no GIF test suite at " << kGifSuite;
  Progress->StartWorking("");
  TGIFAnimator& animator = *Form()->Animator;
  TUpdateThread& thread = *Progress->GetAnimatorThread();

  for (std::int64_t tick = 1; tick <= 3; ++tick) Tick(tick);
  EXPECT_EQ(thread.GetQueuedSteps(), 1);
  EXPECT_EQ(animator.FrameIndex(), 0);

  Drain();
  EXPECT_EQ(animator.FrameIndex(), 1);
  Drain();
  EXPECT_EQ(animator.FrameIndex(), 1);  // nothing else was queued

  Tick(4);
  EXPECT_EQ(thread.GetQueuedSteps(), 2);
  // The caption setter drains, so the window moves on while the caller works.
  Progress->SetWorkingCaption("still busy");
  EXPECT_EQ(animator.FrameIndex(), 2);
  EXPECT_EQ(animator.PaintsOutsideMainThread(), 0);
  Progress->StopWorking();
}

// A step queued before the window closed finds nothing to do afterwards, and
// the closed window's thread has ended.
TEST_F(BusyWindowTest, StoppingDetachesAndJoinsTheThread) {
  if (!AddSuiteGif("animation.gif")) GTEST_SKIP() << "no GIF test suite at " << kGifSuite;
  Progress->StartWorking("");
  TUpdateThread& thread = *Progress->GetAnimatorThread();
  Tick(1);
  EXPECT_EQ(thread.GetQueuedSteps(), 1);
  Progress->StopWorking();
  EXPECT_EQ(Progress->GetAnimatorThread(), nullptr);
  EXPECT_EQ(Form(), nullptr);
  AdvanceTestClock(10 * TUpdateThread::kStepIntervalMs);
  Drain();  // whatever is left runs against no window
}

// The explicit animation file wins over "DataDir"; a missing one falls back
// to it.
TEST_F(BusyWindowTest, AnimationFileComesBeforeTheDataFolder) {
  if (!AddSuiteGif("animation.gif")) GTEST_SKIP() << "no GIF test suite at " << kGifSuite;
  const struct {
    const char* name;
    std::string file;
    int frameCount;
  } cases[] = {
      {"given file", kGifSuite + "255-codes.gif", 1},
      {"missing file", DataDir / "missing.gif", 4},
      {"no file", "", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IPtr<TWorkProgress> progress = MakeRef<TWorkProgress>();
    progress->StartWorkingAt(TRect{}, 0, "", c.file);
    TGIFAnimator& animator = *progress->GetForm()->Animator;
    ASSERT_TRUE(animator.HasPicture());
    // The suite's "animation" has frames of 2 x 2 pixels, the given file
    // one of 100 x 100.
    const bool isAnimation = animator.FrameImage().size() == QSize(2, 2);
    EXPECT_EQ(isAnimation, c.frameCount == 4);
    progress->StopWorking();
  }
}

// The window grows around the point where it was put: the animator and, with
// a caption, the caption below it, inside the panel's bevel.
TEST_F(BusyWindowTest, WindowFitsAnimatorAndCaptionAroundItsPlace) {
  const TRect area{100, 200, 500, 400};
  for (const std::string& caption : {std::string(), std::string("a"),
                                    std::string("Die Bilder des Ordners werden gerade eingelesen, bitte warten")}) {
    SCOPED_TRACE(caption);
    IPtr<TWorkProgress> progress = MakeRef<TWorkProgress>();
    progress->StartWorkingAt(area, 1, caption, "");
    TImWorkingForm* form = progress->GetForm();
    ASSERT_NE(form, nullptr);
    const int frame = 2 * form->BevelWidth() + 2;
    int width = 104;
    int height = 74;
    if (!caption.empty()) {
      const int text = form->CaptionLabel->fontMetrics().horizontalAdvance(QString::fromStdString(caption));
      width = std::max(text + 20, 104);
      height += form->CaptionLabel->sizeHint().height();
      EXPECT_TRUE(form->CaptionLabel->isVisible());
      EXPECT_EQ(form->CaptionLabel->geometry().bottom(), form->height() - 1 - frame / 2);
    } else {
      EXPECT_FALSE(form->CaptionLabel->isVisible());
    }
    EXPECT_EQ(form->size(), QSize(width + frame, height + frame));
    // Centred in the area, give or take the rounding of halves.
    const QPoint centre = form->geometry().topLeft() + QPoint(form->width() / 2, form->height() / 2);
    EXPECT_LE(std::abs(centre.x() - 300), 1);
    EXPECT_LE(std::abs(centre.y() - 300), 1);
    // The animator lies inside the panel, above the caption.
    EXPECT_TRUE(form->Panel->contentsRect().contains(form->Animator->geometry()));
    if (!caption.empty()) {
      EXPECT_LE(form->Animator->geometry().bottom(), form->CaptionLabel->geometry().top());
    }
    progress->StopWorking();
  }
}

// Calls from a worker are carried out by the main thread when it drains; the
// window is never made outside it.
TEST_F(BusyWindowTest, WorkerCallsRunInTheMainThread) {
  std::thread([&] { Progress->StartWorking("from a worker"); }).join();
  EXPECT_EQ(Form(), nullptr);
  Drain();
  ASSERT_NE(Form(), nullptr);
  EXPECT_EQ(Form()->CaptionLabel->text(), "from a worker");
  std::thread([&] {
    Progress->SetWorkingCaption("changed");
    Progress->StopWorking();
  }).join();
  EXPECT_NE(Form(), nullptr);
  Drain();
  EXPECT_EQ(Form(), nullptr);
}

// The last stop dispatches queued work once more; a start among it gets a
// window of its own, which stays up and animated.
TEST_F(BusyWindowTest, StartQueuedBeforeTheLastStopGetsItsOwnWindow) {
  Progress->StartWorking("first");
  QPointer<TImWorkingForm> first = Form();
  std::thread([&] { Progress->StartWorking("queued"); }).join();
  Progress->StopWorking();  // runs the queued start on its way out
  EXPECT_EQ(first, nullptr);
  ASSERT_NE(Form(), nullptr);
  EXPECT_TRUE(Form()->isVisible());
  EXPECT_EQ(Form()->CaptionText, "queued");
  EXPECT_EQ(Progress->GetNestCount(), 1);
  ASSERT_NE(Progress->GetAnimatorThread(), nullptr);
  EXPECT_TRUE(Progress->GetAnimatorThread()->Running());
  Progress->StopWorking();
  EXPECT_EQ(Form(), nullptr);
  EXPECT_EQ(Progress->GetAnimatorThread(), nullptr);
}

TEST_F(BusyWindowTest, ProgramWideWindowNestsLikeAnyOther) {
  HideWorking();  // before any window: nothing
  ShowWorking("one");
  ShowWorking("two");
  TWorkProgress* window = GetWorkingWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->GetForm(), nullptr);
  EXPECT_EQ(window->GetForm()->CaptionText, "two");
  HideWorking();
  EXPECT_NE(window->GetForm(), nullptr);
  HideWorking();
  EXPECT_EQ(window->GetForm(), nullptr);
  EXPECT_EQ(GetWorkingWindow(), window);  // kept for the next use
}

// The widget library's start-up lets a language switch show the busy window
// while it reads the new language, and take it down before it reports.
TEST_F(BusyWindowTest, LanguageSwitchShowsTheBusyWindow) {
  TTempFolder folder;
  folder.Write("Lang/Brisvue.ENU.lng", "");
  TLocalizer localizer;
  localizer.SetLanguageFolder(folder / "Lang");
  localizer.SetLibraryFolder(folder / "LangDLL");
  IPtr<TLanguageAccess> access = MakeRef<TLanguageAccess>(folder / "Lang", folder / "User/LangDLL", &localizer);

  struct TSeen {
    std::vector<std::string> events;
    static std::string WindowState() {
      const TWorkProgress* window = GetWorkingWindow();
      const TImWorkingForm* form = window != nullptr ? window->GetForm() : nullptr;
      return form != nullptr && form->isVisible() ? "shown " + form->CaptionText : "hidden";
    }
    static void Switched(void* data, IInterface*, std::intptr_t, std::intptr_t) {
      static_cast<TSeen*>(data)->events.push_back("switch, window " + WindowState());
    }
  } seen;
  const TChangeHandler handler = TChangeHandler::OfFunction(&TSeen::Switched, &seen);
  localizer.GetChangeNotifier()->Subscribe(handler, 0);
  SetLanguageMessageHook([&](const std::string&, bool isError) {
    seen.events.push_back(std::string(isError ? "error" : "message") + ", window " + TSeen::WindowState());
  });

  access->SwitchLanguage(1033);
  SetLanguageMessageHook(nullptr);
  localizer.GetChangeNotifier()->Unsubscribe(handler);

  EXPECT_EQ(seen.events,
            (std::vector<std::string>{"switch, window shown Sprachwechsel", "message, window hidden"}));
}

}  // namespace
