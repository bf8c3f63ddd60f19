#pragma once
// The busy window: a small borderless window with an animated picture and a
// caption, shown while the main thread works through something long.
//
// The window and its widgets belong to the main thread. The animation moves
// on through TUpdateThread, which never touches a widget: every 50 ms it
// queues one frame step for the main thread (at most one pending), and the
// main thread runs it whenever it drains its queue, which the caption setter
// does on purpose and the event loop does anyway. While the main thread
// neither pumps nor drains, the picture stands still.

#include "framework/InterfaceImp.h"
#include "framework/WorkProgressInt.h"
#include "framework/vcl/Types.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Clock.h"

class QLabel;
class QMovie;
class TWorkProgress;

// An animated GIF picture whose frames move on only when told (NextFrame):
// the movie's own timer never runs. Pure white is see-through, like the
// window's white colour key. Without a picture it draws nothing, so what lies
// behind it shows.
class TGIFAnimator : public QWidget {
public:
  explicit TGIFAnimator(QWidget* parent = nullptr);
  ~TGIFAnimator() override;

  // False, with the picture cleared, when the file cannot be read as an
  // animation.
  bool LoadFromFile(const std::string& fileName);
  void Clear();
  bool HasPicture() const { return FMovie != nullptr; }
  // The frame shown, 0-based; -1 without a picture.
  int FrameIndex() const { return FFrameIndex; }
  // One frame on; after the last one back to the first.
  void NextFrame();
  // The frame as drawn (white made see-through); null without a picture.
  const QImage& FrameImage() const { return FFrameImage; }

  // How often the widget has painted itself, and how often that happened
  // outside the main thread (which Qt does not allow; it stays 0).
  int PaintCount() const { return FPaintCount.load(); }
  int PaintsOutsideMainThread() const { return FPaintsOutsideMainThread.load(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void TakeFrame();

  std::unique_ptr<QMovie> FMovie;
  QImage FFrameImage;
  int FFrameIndex = -1;
  std::atomic<int> FPaintCount{0};
  std::atomic<int> FPaintsOutsideMainThread{0};
};

// The window itself: a white panel with the text "Bitte warten...", the
// animator centred on it and the caption below. White is the window's
// colour key, so the panel's white is see-through.
class TImWorkingForm : public QWidget {
public:
  explicit TImWorkingForm(QWidget* owner = nullptr);

  QLabel* Panel;
  TGIFAnimator* Animator;
  QLabel* CaptionLabel;
  std::string CaptionText;

  // At creation: 1 x 1 pixel, centred on the active window or the screen.
  void FormCreate();
  // Grows the window around its centre to fit the animator and, when there
  // is one, the caption.
  void FormActivate();

  // The width of the panel's bevel.
  int BevelWidth() const;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void LayoutControls();
};

// Queues one frame step of the attached busy window for the main thread
// every 50 ms of the program's clock (TClockSleeper), at most one at a time.
// Created suspended; Start runs it, Terminate detaches the window under the
// lock, wakes the thread and joins it (also the destructor).
class TUpdateThread {
public:
  TUpdateThread();
  ~TUpdateThread();
  TUpdateThread(const TUpdateThread&) = delete;
  TUpdateThread& operator=(const TUpdateThread&) = delete;

  static constexpr std::int64_t kStepIntervalMs = 50;

  // The window to animate; nil detaches it. Any thread.
  void SetProgress(TWorkProgress* progress);
  // Once; the first step is due kStepIntervalMs after this call.
  void Start();
  void Terminate();
  bool Running() const { return FThread.joinable(); }

  // The intervals that have passed and the frame steps queued so far.
  std::int64_t GetTickCount() const;
  std::int64_t GetQueuedSteps() const;
  // Waits (without draining) until ticks intervals have passed; false when
  // the timeout came first.
  bool WaitForTicks(std::int64_t ticks, std::chrono::milliseconds timeout) const;

private:
  struct TShared {
    mutable std::mutex Lock;
    mutable std::condition_variable Changed;
    TWorkProgress* Progress = nullptr;  // read by the queued step in the main thread
    bool StepPending = false;
    bool Terminated = false;
    std::int64_t Ticks = 0;
    std::int64_t QueuedSteps = 0;
  };

  void Execute(std::int64_t firstDue);
  static void RunStep(const std::shared_ptr<TShared>& shared);

  std::shared_ptr<TShared> FShared;
  TClockSleeper FSleeper;
  std::thread FThread;
};

// The busy window behind IWorkProgress. Calls from other threads than the
// main thread are queued for it.
class TWorkProgress : public TInterfaceImp, public IWorkProgress {
  BV_CLASS(TWorkProgress, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IWorkProgress)
public:
  TWorkProgress() = default;
  // Stops until the window is gone.
  ~TWorkProgress() override;

  void StartWorking(const std::string& caption) override;
  void SetWorkingCaption(const std::string& caption) override;
  void StopWorking() override;

  // StartWorking that places a new window in rect by placement (see
  // PlaceControlInRect; 0 leaves it where it puts itself) and shows
  // animationFile, or when that is empty or missing a random "*.gif" of the
  // folder "DataDir".
  void StartWorkingAt(const TRect& rect, int placement, const std::string& caption, const std::string& animationFile);

  TImWorkingForm* GetForm() const { return FForm.data(); }
  std::int32_t GetNestCount() const { return FNestCount; }
  TUpdateThread* GetAnimatorThread() const { return FAnimator.get(); }

  // One frame on and an immediate repaint; the update thread's queued step.
  // Main thread only.
  void StepAnimation();

private:
  static void FreeForm(const QPointer<TImWorkingForm>& form);

  QPointer<TImWorkingForm> FForm;
  std::int32_t FNestCount = 0;
  std::unique_ptr<TUpdateThread> FAnimator;
};

// A random "*.gif" of the folder "DataDir" (IDirManager); "" when there is
// none.
std::string RandomAnimationFile();

// The program-wide busy window, made on first use. Show raises it by one
// level, Hide lowers it by one; the last Hide closes it.
void ShowWorking(const std::string& caption, const std::string& animationFile = "");
void ShowWorkingAt(const TRect& rect, int placement, const std::string& caption,
                   const std::string& animationFile = "");
void HideWorking();
// The program-wide busy window; nil before the first ShowWorking.
TWorkProgress* GetWorkingWindow();

// Start-up: the language switch shows the busy window. Finalization undoes
// that and frees the program-wide busy window.
void InitializeImWorkingImp();
void FinalizeImWorkingImp();
