/*
 * Plays an image's frames onto a canvas rectangle, either on its own thread or inside the caller.
 * The loop in Run prepares a frame, waits out the previous frame's delay and then paints, and
 * InMain carries the preparing, painting and event calls of a threaded painter to the main thread.
 * Stopping is cooperative: a flag is set, the sleeper is woken and the loop leaves at its next
 * check. A painter whose image goes away first moves to a global orphan list, from which it is
 * joined and deleted once finished.
 */
#include "pictures/GIFPainter.h"

#include "pictures/GIFCanvas.h"
#include "pictures/SystemColors.h"
#include "platform/MainThread.h"
#include "platform/ProcessMessages.h"

#include <pthread.h>

#include <algorithm>
#include <mutex>

namespace {

// A synchronous painter sleeps in steps no longer than this, serving the
// message loop between them.
constexpr std::int64_t kSynchronousStepMs = 100;

TGIFAppExtNSLoop* LoopExtension(TGIFSubImage* frame) {
  TGIFExtensionList* list = frame->Extensions();
  for (int i = 0; i < list->Count(); ++i)
    if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(list->Extensions(i))) return loop;
  return nullptr;
}

}  // namespace

// Rounds to nearest with halves away from zero by working on magnitudes and restoring the sign: 7
// * 100 / 200 is (700 + 100) / 200 = 4, and -7 gives -4. A zero divisor yields 0.
std::int64_t GIFMulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return 0;
  const std::int64_t product = a * b;
  const bool negative = (product < 0) != (c < 0);
  const std::int64_t magnitude = (std::abs(product) + std::abs(c) / 2) / std::abs(c);
  return negative ? -magnitude : magnitude;
}

int GIFFrameDelay(int delay, bool synchronous) {
  if (delay <= 0) return GIFDefaultDelay;
  // The cap comes after the floor, so it wins for a synchronous painter.
  delay = std::max(delay, GIFMinimumDelay);
  if (synchronous) delay = std::min(delay, GIFMaximumSynchronousDelay);
  return delay;
}

// Only half the lateness is taken off, which spreads catching up over several frames. A 100 ms
// delay that is 40 ms overdue at speed 200 gives (100 - 20) * 100 / 200 = 40 ms. The result can be
// negative when the lateness is large.
std::int64_t GIFFrameWaitMs(int delay, std::int64_t overdueMs, int speed) {
  return GIFMulDiv(std::int64_t{delay} * GIFDelayUnitMs - overdueMs / 2, 100, speed);
}

TGIFPainter::TGIFPainter(TGIFImage* image, TGIFCanvas& canvas, const TRect& rect, TGIFDrawOptions options,
                         TGIFPainter** slot)
    : FImage(image),
      FCanvas(&canvas),
      FCanvasId(canvas.Id()),
      FRect(rect),
      FOptions(options),
      FSpeed(image->SpeedPercent()),
      FSlot(slot) {
  // Handlers are copied here, so replacing them on the image later does not affect this painter.
  OnStartPaint = image->OnStartPaint;
  OnPaint = image->OnPaint;
  OnAfterPaint = image->OnAfterPaint;
  OnLoop = image->OnLoop;
  OnEndPaint = image->OnEndPaint;

  if (image->ExplicitBackground() != clNone)
    FBackgroundColor = image->ExplicitBackground();
  else if (image->GlobalColorMap()->Count() == 0)
    FBackgroundColor = clWindow;
  else
    FBackgroundColor = image->Header()->BackgroundColor();
  FBackgroundColor = ColorToRGB(FBackgroundColor);

  // The buffers are costly, so the frames are scanned first to see whether any disposal or option
  // needs them.
  bool restoresBackground = (FOptions & goClearOnLoop) != 0;
  bool restoresPrevious = false;
  for (int i = 0; i < image->Count(); ++i) {
    if (TGIFGraphicControlExtension* gce = image->Frame(i)->GraphicControlExtension()) {
      restoresBackground = restoresBackground || gce->Disposal() == dmBackground;
      restoresPrevious = restoresPrevious || gce->Disposal() == dmPrevious;
    }
  }
  const int width = std::max(0, FRect.Width());
  const int height = std::max(0, FRect.Height());
  const TRect local{0, 0, width, height};
  auto makeBuffer = [&](std::unique_ptr<TBitmap>& bitmap, std::unique_ptr<TGIFCanvas>& bufferCanvas) {
    bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(width, height);
    bufferCanvas = std::make_unique<TGIFCanvas>(*bitmap);
  };
  // This snapshot of the canvas is taken before the first frame is drawn; RestoreBackground later
  // copies from it to uncover what lay behind a transparent image.
  if (restoresBackground && (FOptions & goTransparent)) {
    makeBuffer(FBackground, FBackgroundCanvas);
    FBackgroundCanvas->CopyRect(local, canvas, FRect);
  }
  // FBackup holds the picture composed so far, and FFrameBuffer is scratch space for frames that
  // must not remain in it. Without them DrawFrame paints straight on the target.
  if (restoresBackground || restoresPrevious) {
    makeBuffer(FBackup, FBackupCanvas);
    FBackupCanvas->FillRect(local, FBackgroundColor);
    FBackupCanvas->CopyRect(local, canvas, FRect);
    makeBuffer(FFrameBuffer, FFrameBufferCanvas);
  }
}

// The thread must have ended before any buffer goes, since PaintFrame draws through them.
TGIFPainter::~TGIFPainter() {
  RequestStop();
  Join();
  // Buffers go before their bitmaps.
  FBackgroundCanvas.reset();
  FBackupCanvas.reset();
  FFrameBufferCanvas.reset();
}

void TGIFPainter::Start() {
  if (!Asynchronous() || FTerminated.load()) return;
  bool expected = false;
  // Start and Abandon compete for this one flag, so a painter either gets its thread or is
  // finished by Abandon, not both. A Start after Stop therefore does nothing.
  if (!FThreadStarted.compare_exchange_strong(expected, true)) return;
  FThread = std::thread([this] {
    pthread_setname_np(pthread_self(), "TGIFPainter");
    Execute();
  });
}

void TGIFPainter::Stop() {
  RequestStop();
  // A painter never started ends here, as if it had run and seen the flag.
  Abandon();
}

void TGIFPainter::RequestStop() {
  FTerminated.store(true);
  FSleeper.Wake();
}

void TGIFPainter::Join() {
  if (!FThread.joinable()) return;
  // The painter's thread may be blocked in Synchronize, waiting for this very thread. Joining
  // directly would deadlock, so the queue is served until the painter has finished.
  if (IsMainThread() && !Finished()) WaitDraining([this] { return Finished(); });
  FThread.join();
}

void TGIFPainter::Abandon() {
  if (!Asynchronous()) return;
  bool expected = false;
  if (!FThreadStarted.compare_exchange_strong(expected, true)) return;
  FTerminated.store(true);
  Finish();
}

void TGIFPainter::DetachImage() {
  RequestStop();
  FImage.store(nullptr);
  FSlot.store(nullptr);
}

// An exception leaving a thread function would terminate the program, so it is kept in FError, and
// Finish runs on each path.
void TGIFPainter::Execute() {
  try {
    Run();
  } catch (const EMainThreadEnded&) {
    // The main thread can no longer draw or fire events for us: just end.
  } catch (...) {
    FError = std::current_exception();
  }
  FActiveImage.store(-1);
  Finish();
}

void TGIFPainter::Finish() {
  if (TGIFImage* image = FImage.load()) {
    std::lock_guard<std::mutex> guard(image->PainterLock());
    TGIFPainter** slot = FSlot.load();
    // The slot may already hold another painter, so it is cleared only while it still points here.
    if (slot != nullptr && *slot == this) *slot = nullptr;
  }
  // Set before FOrphan is read, while FreeWhenFinished sets FOrphan before it checks Finished.
  // Whichever side comes second sees the other's flag, so an orphan cannot be missed by both.
  FFinished.store(true);
  // An orphan is freed from the orphan list in the main thread. The queued
  // call is dropped after EndLoop; EndOrphanPainters frees what is left.
  if (FOrphan.load()) Queue([] { ReapOrphanPainters(); });
  WakeMainThread();
}

namespace {

// Asynchronous painters whose image went away while they ran: joined and
// freed in the main thread once they have ended, never detached.
std::mutex gOrphanLock;
std::vector<TGIFPainter*> gOrphans;

}  // namespace

// The painter may be deleted before this returns, so the caller must not touch it afterwards.
void TGIFPainter::FreeWhenFinished() {
  {
    std::lock_guard<std::mutex> guard(gOrphanLock);
    gOrphans.push_back(this);
  }
  FOrphan.store(true);
  // Ended already: freed now. Otherwise its end queues the reaping.
  ReapOrphanPainters();
}

void ReapOrphanPainters() {
  std::vector<TGIFPainter*> ended;
  {
    std::lock_guard<std::mutex> guard(gOrphanLock);
    // Running painters move to the front and stay listed; the finished tail is taken out under the
    // lock and deleted after it is released.
    auto running = std::partition(gOrphans.begin(), gOrphans.end(), [](TGIFPainter* p) { return !p->Finished(); });
    ended.assign(running, gOrphans.end());
    gOrphans.erase(running, gOrphans.end());
  }
  // The destructor joins the thread, which may still be returning from
  // Finish, before anything is freed.
  for (TGIFPainter* painter : ended) delete painter;
}

void EndOrphanPainters() {
  std::vector<TGIFPainter*> orphans;
  {
    std::lock_guard<std::mutex> guard(gOrphanLock);
    // Emptying the list keeps a reaping call served during the joins from deleting the same
    // painters twice, and releasing the lock first lets that call take it.
    orphans.swap(gOrphans);
  }
  // Stopped, waited for while the main-thread queue is served (or, after
  // EndLoop, their Synchronize raises and they end), joined and freed.
  for (TGIFPainter* painter : orphans) delete painter;
}

void TGIFPainter::InMain(const std::function<void()>& call) {
  if (!Asynchronous()) {
    call();
    return;
  }
  ::Synchronize([&] {
    // Clears the flag through its destructor, so it is reset even if the call throws.
    struct TServing {
      std::atomic<bool>& flag;
      explicit TServing(std::atomic<bool>& f) : flag(f) { flag.store(true); }
      ~TServing() { flag.store(false); }
    } serving(FInMainCall);
    call();
  });
}

void TGIFPainter::FireEvent(const TNotifyEvent& event) {
  if (event) InMain([&] { event(this); });
}

void TGIFPainter::Run() {
  FActiveImage.store(0);
  FireEvent(OnStartPaint);
  // A positive value counts the rounds left, zero ends the loop unless goLoopContinously is set,
  // and a negative one runs until stopped. If the first round reads a count of 3, the value falls
  // to 2, 1 and 0, giving three rounds in all.
  int loops = 1;
  int loopStart = 0;
  FPreviousDisposal = dmNoDisposal;
  FLoopCountTaken = false;
  // Zero lets a threaded painter show its first frame without waiting.
  int delay = Asynchronous() ? 0 : 1;
  FLastTick = TickCountMs();
  FLag = 0;
  bool firstRound = true;
  while ((loops != 0 || (FOptions & goLoopContinously)) && !Terminated()) {
    FActiveImage.store(loopStart);
    if (!firstRound) FireEvent(OnLoop);
    firstRound = false;
    bool firstOfLoop = true;
    do {
      bool ready = false;
      InMain([&] { ready = PrepareFrame(delay); });
      // An index past the last frame makes PrepareFrame fail, which is the normal end of a round.
      if (!ready || Terminated()) break;
      WaitDelay(delay);
      if (Terminated()) break;
      InMain([&] { PaintFrame(firstOfLoop, loops, loopStart, delay); });
      firstOfLoop = false;
    } while ((FOptions & goAnimate) && !Terminated());
    if (loops > 0) --loops;
    if ((FOptions & (goAnimate | goLoop)) != (goAnimate | goLoop)) break;
  }
  FActiveImage.store(-1);
  FireEvent(OnEndPaint);
}

bool TGIFPainter::PrepareFrame(int delay) {
  TGIFImage* image = FImage.load();
  if (image == nullptr) return false;
  const int index = FActiveImage.load();
  if (index < 0 || index >= image->Count()) return false;
  TGIFSubImage* frame = image->Frame(index);
  if (frame->Empty()) return false;
  // Rendering ahead of the wait leaves only the drawing for the moment the frame is due.
  if (delay >= 1) frame->RenderBitmap();
  return true;
}

void TGIFPainter::WaitDelay(int delay) {
  if (delay < 1) {
    std::this_thread::yield();
    return;
  }
  const std::int64_t now = TickCountMs();
  bool endless = false;
  std::int64_t wait;
  // Speed below 1 means paused: a thread sleeps until woken, while a synchronous painter uses a
  // bounded wait so its caller is not held forever.
  if (FSpeed < 1) {
    endless = Asynchronous();
    wait = std::int64_t{GIFMaximumSynchronousDelay} * GIFDelayUnitMs;
  } else {
    // FLag still holds the previous planned wait, so time since the last tick minus it is the
    // lateness. With 110 ms elapsed and 80 planned, the frame is 30 ms overdue.
    wait = GIFFrameWaitMs(delay, now - FLastTick - FLag, FSpeed);
    FLag = wait;
  }
  FLastTick = now;

  if (Asynchronous()) {
    if (endless) {
      FWaitingUntil.store(INT64_MAX);
      FSleeper.SleepUntilWoken();
      FLag = 0;
    } else if (wait > 0) {
      const std::int64_t due = now + wait;
      FWaitingUntil.store(due);
      while (!Terminated()) {
        if (FSleeper.SleepUntil(due)) {
          FLag = 0;
          break;
        }
        if (TickCountMs() >= due) break;
      }
    }
    FWaitingUntil.store(-1);
    return;
  }

  // Synchronous: at least 1 ms, in short steps that keep the program alive.
  const std::int64_t due = now + std::max<std::int64_t>(wait, 1);
  FWaitingUntil.store(due);
  for (;;) {
    // Messages are served before the stop check because a handler may end this painter.
    ProcessPendingMessages();
    if (IsMainThread()) Drain();
    if (Terminated()) break;
    const std::int64_t current = TickCountMs();
    if (current >= due) break;
    FSleeper.SleepUntil(std::min(due, current + kSynchronousStepMs));
  }
  FWaitingUntil.store(-1);
}

void TGIFPainter::PaintFrame(bool firstOfLoop, int& loops, int& loopStart, int& delay) {
  if (OnPaint) OnPaint(this);
  // Read after OnPaint, whose handler may have detached the image.
  TGIFImage* image = FImage.load();
  if (image == nullptr) {
    RequestStop();
    return;
  }
  const int index = FActiveImage.load();
  if (index < 0 || index >= image->Count()) {
    RequestStop();
    return;
  }
  TGIFSubImage* frame = image->Frame(index);
  TGIFGraphicControlExtension* gce = frame->GraphicControlExtension();
  FDisposal = gce ? gce->Disposal() : dmNoDisposal;
  // The loop count is taken once: read again at the start of every round it
  // would never run down.
  TGIFAppExtNSLoop* loop = FLoopCountTaken ? nullptr : LoopExtension(frame);
  if (loop != nullptr) {
    FLoopCountTaken = true;
    loops = loop->Loops();
    // A count of zero means endless looping for a threaded painter; a synchronous one would hold
    // its caller, so it keeps the zero.
    if ((loops == 0 || (FOptions & goLoopContinously)) && Asynchronous()) loops = -1;
    loopStart = index;
  }

  DrawFrame(frame, firstOfLoop);
  if (Terminated()) return;
  FStarted.store(true);

  delay = GIFFrameDelay(gce ? gce->Delay() : 0, !Asynchronous());
  if (OnAfterPaint) OnAfterPaint(this);
  // Advances only if the index is unchanged, so a move made by a handler stands.
  if (FActiveImage.load() == index) FActiveImage.store(index + 1);
}

// The id is checked first because the stored pointer may outlive its canvas.
TGIFCanvas* TGIFPainter::LiveCanvas() const { return TGIFCanvas::Exists(FCanvasId) ? FCanvas : nullptr; }

void TGIFPainter::DrawFrame(TGIFSubImage* frame, bool firstOfLoop) {
  // Whatever the options say, a target that has gone is never drawn on.
  TGIFCanvas* target = LiveCanvas();
  if (target == nullptr) {
    RequestStop();
    return;
  }
  const bool tile = (FOptions & goTile) != 0;
  const bool transparent = (FOptions & goTransparent) != 0;
  if (!FBackup) {
    frame->DrawOn(*target, FRect, true, tile, transparent);
    FPreviousDisposal = FDisposal;
    return;
  }

  const TRect local{0, 0, FBackup->Width(), FBackup->Height()};
  if ((FOptions & goClearOnLoop) && firstOfLoop) RestoreBackground(frame, *FBackupCanvas);
  if (FDisposal <= dmBackground) {
    frame->DrawOn(*FBackupCanvas, local, true, tile, transparent);
    target->CopyRect(FRect, *FBackupCanvas, local);
    // Only the buffer is restored; the target keeps showing this frame until the next one is
    // copied over.
    if (FDisposal == dmBackground) RestoreBackground(frame, *FBackupCanvas);
  } else if (FDisposal == dmPrevious) {
    // After a frame that stays in place, the target already matches the backup, so drawing on it
    // directly is enough. Otherwise it still shows pixels that should vanish, and the frame is
    // composed over a copy of the backup. Either way the backup stays without this frame.
    if (FPreviousDisposal < dmBackground) {
      frame->DrawOn(*target, FRect, true, tile, transparent);
    } else {
      FFrameBufferCanvas->CopyRect(local, *FBackupCanvas, local);
      frame->DrawOn(*FFrameBufferCanvas, local, true, tile, transparent);
      target->CopyRect(FRect, *FFrameBufferCanvas, local);
    }
  }
  FPreviousDisposal = FDisposal;
}

void TGIFPainter::RestoreBackground(TGIFSubImage* frame, TGIFCanvas& buffer) {
  const TRect local{0, 0, buffer.Width(), buffer.Height()};
  std::vector<TRect> areas;
  if (FOptions & goTile)
    areas = GIFFrameTiles(*frame, local);
  else
    areas.push_back(GIFFrameRect(*frame, local));
  // Clipping keeps tiles that reach past the edge inside the buffer.
  buffer.SetClipRect(local);
  for (const TRect& area : areas) {
    if ((FOptions & goTransparent) && FBackgroundCanvas)
      buffer.CopyRect(area, *FBackgroundCanvas, area);
    else
      buffer.FillRect(area, FBackgroundColor);
  }
  buffer.ResetClipRect();
}
