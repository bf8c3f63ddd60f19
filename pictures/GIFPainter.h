#pragma once
// The animation painter of TGIFImage: shows the frames of an image one after
// the other with their delays, disposal methods and loop counts.
//
// An asynchronous painter is a thread ("TGIFPainter") that only times the
// frames, counts the loops and waits; everything that reads the image or
// draws, and each of its five events, runs in the main thread through the
// main-thread queue. A synchronous painter runs to its end in the caller's
// (main) thread and keeps the queue and the message loop served between its
// short sleeps.
//
// Painters are made by TGIFImage::CreatePainter and belong to the image's
// painter list: the image stops, joins and frees them in the main thread.
// Waits use the program's clock, so tests move time instead of sleeping.

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/NotifyEvent.h"
#include "framework/vcl/Object.h"
#include "framework/vcl/Types.h"
#include "pictures/GIFImage.h"
#include "platform/Clock.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TGIFCanvas;

// One unit of a frame's delay (nominally 1/100 s) is shown 12 ms long.
inline constexpr int GIFDelayUnitMs = 12;
// Units after a frame without a delay of its own, and the bounds of a delay.
inline constexpr int GIFDefaultDelay = 10;
inline constexpr int GIFMinimumDelay = 3;
inline constexpr int GIFMaximumSynchronousDelay = 1000;

// a * b / c rounded half away from zero in 64 bits (0 when c is 0).
std::int64_t GIFMulDiv(std::int64_t a, std::int64_t b, std::int64_t c);

// The units to wait after a frame whose control extension holds delay
// (0 when the frame has none).
int GIFFrameDelay(int delay, bool synchronous);

// Milliseconds to wait for delay units at speed percent, given how late
// the previous frame came beyond its own wait (half of it is made up).
std::int64_t GIFFrameWaitMs(int delay, std::int64_t overdueMs, int speed);

// Where a frame lands inside target: scaled by its position and size over
// the logical screen (the whole target for an empty screen).
TRect GIFFrameRect(const TGIFSubImage& frame, const TRect& target);
// Tiled drawing: the frame at its own pixel size, once per screen-sized cell
// of target starting at target's corner (callers clip to target).
std::vector<TRect> GIFFrameTiles(const TGIFSubImage& frame, const TRect& target);

class TGIFPainter : public TObject {
  BV_CLASS(TGIFPainter, TObject)
public:
  // Main thread. Prepares the buffers from the target's current content;
  // slot (may be nullptr) is cleared under the image's painter lock when
  // the painter ends.
  TGIFPainter(TGIFImage* image, TGIFCanvas& canvas, const TRect& rect, TGIFDrawOptions options,
              TGIFPainter** slot);
  // Main thread: stops the painter and joins its thread.
  ~TGIFPainter() override;

  // Starts an asynchronous painter's thread; nothing for a synchronous one
  // or a painter that was started or stopped before.
  void Start();
  // Asks the painter to end and wakes it; one never started ends at once.
  // Any thread that does not hold the image's painter lock.
  void Stop();
  // Paints to the end in the caller's thread (synchronous painters).
  void Execute();

  TGIFImage* Image() const { return FImage.load(); }
  std::uint64_t CanvasId() const { return FCanvasId; }
  const TRect& Rect() const { return FRect; }
  TGIFDrawOptions DrawOptions() const { return FOptions; }
  bool Asynchronous() const { return (FOptions & goAsync) != 0; }
  int Speed() const { return FSpeed; }

  // The frame being shown, -1 when none. The frame-painted event may set
  // another frame to continue with.
  int ActiveImage() const { return FActiveImage.load(); }
  void SetActiveImage(int index) { FActiveImage.store(index); }
  // The first frame has been drawn.
  bool Started() const { return FStarted.load(); }
  bool Terminated() const { return FTerminated.load(); }
  // Execute has returned (or the painter was stopped before it ran).
  bool Finished() const { return FFinished.load(); }
  // The thread was started (and so needs joining).
  bool ThreadStarted() const { return FThreadStarted.load(); }
  // The clock tick the painter waits for, -1 while it does not wait.
  std::int64_t WaitingUntil() const { return FWaitingUntil.load(); }
  // True while the main thread runs a call of this asynchronous painter
  // (an event handler, a draw); the painter cannot end before it returns.
  bool InMainThreadCall() const { return FInMainCall.load(); }
  // What ended the painter by raising; empty when it ended normally.
  std::exception_ptr Error() const { return FError; }

  // Ends a painter whose thread was never started (it will not start any
  // more). Nothing for one that was started or is synchronous.
  void Abandon();
  // Main thread: the image is going away; the painter stops and no longer
  // touches it.
  void DetachImage();
  // Main thread: for a detached asynchronous painter nobody lists any more:
  // it goes to the orphan list and is joined and freed in the main thread
  // once it has ended (at once when it has).
  void FreeWhenFinished();
  // Main thread: waits for the thread to end (serving the main-thread
  // queue) and joins it.
  void Join();

  TNotifyEvent OnStartPaint;
  TNotifyEvent OnPaint;
  TNotifyEvent OnAfterPaint;
  TNotifyEvent OnLoop;
  TNotifyEvent OnEndPaint;

private:
  void Run();
  void RequestStop();
  void Finish();
  // Runs call in the main thread: at once for synchronous painters.
  void InMain(const std::function<void()>& call);
  void FireEvent(const TNotifyEvent& event);
  void WaitDelay(int delay);
  // Main thread: the frame to show next exists and has pixels.
  bool PrepareFrame(int delay);
  // Main thread: events, loop extension, drawing and the next delay.
  void PaintFrame(bool firstOfLoop, int& loops, int& loopStart, int& delay);
  void DrawFrame(TGIFSubImage* frame, bool firstOfLoop);
  void RestoreBackground(TGIFSubImage* frame, TGIFCanvas& buffer);
  TGIFCanvas* LiveCanvas() const;

  std::atomic<TGIFImage*> FImage;
  TGIFCanvas* FCanvas;
  std::uint64_t FCanvasId;
  TRect FRect;
  TGIFDrawOptions FOptions;
  int FSpeed;
  std::atomic<TGIFPainter**> FSlot;
  TColor FBackgroundColor;
  int FDisposal = dmNoDisposal;
  int FPreviousDisposal = dmNoDisposal;
  bool FLoopCountTaken = false;

  // Buffers of the rectangle's size: the captured background, the backup
  // of what the animation shows and a scratch frame buffer.
  std::unique_ptr<TBitmap> FBackground, FBackup, FFrameBuffer;
  std::unique_ptr<TGIFCanvas> FBackgroundCanvas, FBackupCanvas, FFrameBufferCanvas;

  std::atomic<int> FActiveImage{-1};
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FThreadStarted{false};
  std::atomic<bool> FInMainCall{false};
  std::atomic<bool> FOrphan{false};
  std::atomic<std::int64_t> FWaitingUntil{-1};
  std::exception_ptr FError;

  // Time keeping between frames (the painter's own thread).
  std::int64_t FLastTick = 0;
  std::int64_t FLag = 0;

  TClockSleeper FSleeper;
  std::thread FThread;
};

// Main thread: frees the orphaned painters that have ended.
void ReapOrphanPainters();
// Main thread, at shut-down: stops, waits for and frees every orphaned
// painter (run by FinalizeGIFImage).
void EndOrphanPainters();
