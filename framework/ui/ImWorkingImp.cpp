/*
 * Shows a small animated busy window while the main thread works. Starts and stops are counted:
 * the first start opens the window and the matching last stop frees it. A timer thread queues
 * animation steps, which run in the main thread when its queue is drained, as a caption change
 * does here. Calls from other threads are queued to the main thread too, because widgets live
 * there. The timer thread and its queued steps share a locked record, through which the window is
 * detached before it goes.
 */
#include "framework/ui/ImWorkingImp.h"

#include "framework/DirManagerInt.h"
#include "framework/FilenameTools.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/LanguageAccess.h"
#include "framework/Localizer.h"
#include "framework/ui/ControlTools.h"
#include "framework/ui/FormPosition.h"
#include "platform/MainThread.h"
#include "platform/ProcessMessages.h"
#include "platform/Random.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPaintEvent>

#include <pthread.h>

#include <algorithm>
#include <filesystem>

namespace {

constexpr TResourceString SPleaseWait{"ImWorkingImp.SPleaseWait", "Bitte warten..."};

constexpr int kAnimatorWidth = 104;
constexpr int kAnimatorHeight = 74;

// The caption setter's "let the window repaint although the main thread is
// busy": pending events, then the main-thread queue, where the update
// thread's frame steps wait.
void DispatchMessages() {
  ProcessPendingMessages();
  Drain();
}

// Pure white of a frame becomes see-through.
QImage KeyOutWhite(const QImage& frame) {
  // This format has four bytes a pixel, which the QRgb cast below depends on.
  QImage image = frame.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] & 0x00FFFFFFu) == 0x00FFFFFFu) line[x] = 0;
  }
  return image;
}

bool fileExists(const std::string& fileName) {
  // The overload with an error code reports failure as false instead of throwing.
  std::error_code error;
  return std::filesystem::is_regular_file(fileName, error);
}

}  // namespace

// --- TGIFAnimator ---

TGIFAnimator::TGIFAnimator(QWidget* parent) : QWidget(parent) {
  setFixedSize(kAnimatorWidth, kAnimatorHeight);
  setAttribute(Qt::WA_TranslucentBackground);
}

TGIFAnimator::~TGIFAnimator() = default;

bool TGIFAnimator::LoadFromFile(const std::string& fileName) {
  Clear();
  auto movie = std::make_unique<QMovie>(QString::fromStdString(fileName));
  // Going back to the first frame would otherwise read the file again.
  movie->setCacheMode(QMovie::CacheAll);
  // The old animation is already cleared, so a file that fails here leaves the animator empty.
  if (!movie->isValid() || !movie->jumpToFrame(0) || movie->currentImage().isNull()) return false;
  FMovie = std::move(movie);
  TakeFrame();
  update();
  return true;
}

void TGIFAnimator::Clear() {
  FMovie.reset();
  FFrameImage = QImage();
  FFrameIndex = -1;
  update();
}

// Steps on by one and wraps: in a movie of three frames, index 2 gives next = 3, which is past the
// end, so frame 0 follows.
void TGIFAnimator::NextFrame() {
  if (!FMovie) return;
  const int count = FMovie->frameCount();
  const int next = FFrameIndex + 1;
  // A movie that cannot tell its length ends where the next frame fails.
  if ((count > 0 && next >= count) || !FMovie->jumpToFrame(next) || FMovie->currentImage().isNull())
    FMovie->jumpToFrame(0);
  TakeFrame();
}

void TGIFAnimator::TakeFrame() {
  // The index is read back from the movie, so it is right after a wrap as well.
  FFrameIndex = FMovie->currentFrameNumber();
  FFrameImage = KeyOutWhite(FMovie->currentImage());
}

void TGIFAnimator::paintEvent(QPaintEvent* event) {
  ++FPaintCount;
  // Qt widgets may be painted in the main thread only, so a paint elsewhere is counted and
  // dropped.
  if (!IsMainThread()) {
    ++FPaintsOutsideMainThread;
    return;
  }
  if (FFrameImage.isNull()) return;
  QPainter painter(this);
  painter.setClipRect(event->rect());
  const QPoint topLeft((width() - FFrameImage.width()) / 2, (height() - FFrameImage.height()) / 2);
  painter.drawImage(topLeft, FFrameImage);
}

// --- TImWorkingForm ---

TImWorkingForm::TImWorkingForm(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint),
      Panel(new QLabel(this)),
      Animator(new TGIFAnimator(Panel)),
      CaptionLabel(new QLabel(Panel)) {
  setObjectName("ImWorkingForm");
  // The white colour key: the panel's white is see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  // A splash screen (no task-bar entry, above the program's windows) that
  // never takes the focus from the window that is busy.
  setAttribute(Qt::WA_ShowWithoutActivating);

  Panel->setObjectName("Panel");
  Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel->setLineWidth(1);
  Panel->setAlignment(Qt::AlignCenter);
  Panel->setText(QString::fromStdString(LoadResString(SPleaseWait)));

  Animator->setObjectName("Animator");

  CaptionLabel->setObjectName("CaptionLabel");
  CaptionLabel->setAlignment(Qt::AlignCenter);
  CaptionLabel->setTextFormat(Qt::PlainText);
  CaptionLabel->hide();

  FormCreate();
}

int TImWorkingForm::BevelWidth() const { return Panel->lineWidth(); }

void TImWorkingForm::FormCreate() {
  // The tiny size makes the position practically the window's centre, around which FormActivate
  // later grows it.
  resize(1, 1);
  CentreOnActiveWindow(this);
}

void TImWorkingForm::FormActivate() {
  // Sizes the window to its content while keeping its centre. With a line width of 1 the frame
  // takes 2 * 1 + 2 = 4 pixels, so without a caption the window is 108 by 78.
  const QPoint centre = geometry().topLeft() + QPoint(width() / 2, height() / 2);
  int contentWidth = Animator->width();
  int labelHeight = 0;
  if (!CaptionText.empty()) {
    const QString caption = QString::fromStdString(CaptionText);
    CaptionLabel->setText(caption);
    contentWidth = std::max(CaptionLabel->fontMetrics().horizontalAdvance(caption) + 20, Animator->width());
    labelHeight = CaptionLabel->sizeHint().height();
    CaptionLabel->show();
  } else {
    CaptionLabel->hide();
  }
  const int frame = 2 * BevelWidth() + 2;
  const int w = contentWidth + frame;
  const int h = labelHeight + Animator->height() + frame;
  setGeometry(centre.x() - w / 2, centre.y() - h / 2, w, h);
  LayoutControls();
}

void TImWorkingForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutControls();
}

void TImWorkingForm::LayoutControls() {
  Panel->setGeometry(rect());
  const QRect inner = Panel->contentsRect().adjusted(1, 1, -1, -1);
  // isVisibleTo asks whether the label would show with the window, so the layout is also right
  // while the window itself is hidden.
  const int labelHeight = CaptionLabel->isVisibleTo(this) ? CaptionLabel->sizeHint().height() : 0;
  // QRect's bottom is the last row inside it, hence the + 1 to make the label end flush with the
  // inner area.
  CaptionLabel->setGeometry(inner.left(), inner.bottom() + 1 - labelHeight, inner.width(), labelHeight);
  const QRect above(inner.left(), inner.top(), inner.width(), inner.height() - labelHeight);
  Animator->move(above.left() + (above.width() - Animator->width()) / 2,
                 above.top() + (above.height() - Animator->height()) / 2);
}

// --- TUpdateThread ---

TUpdateThread::TUpdateThread() : FShared(std::make_shared<TShared>()) {}

TUpdateThread::~TUpdateThread() { Terminate(); }

void TUpdateThread::SetProgress(TWorkProgress* progress) {
  std::lock_guard guard(FShared->Lock);
  FShared->Progress = progress;
}

void TUpdateThread::Start() {
  // One object runs one thread: a second start does nothing, and after Terminate it cannot be
  // started again.
  if (FThread.joinable()) return;
  {
    std::lock_guard guard(FShared->Lock);
    if (FShared->Terminated) return;
  }
  // Taken before the thread exists, so a slow thread start does not delay the first step.
  const std::int64_t firstDue = TickCountMs() + kStepIntervalMs;
  FThread = std::thread([this, firstDue] { Execute(firstDue); });
}

// Detaches the progress object, then stops the thread. The lock is released before the join
// because Execute needs it to see Terminated. A thread cannot join itself, hence the id check.
void TUpdateThread::Terminate() {
  {
    std::lock_guard guard(FShared->Lock);
    FShared->Progress = nullptr;
    FShared->Terminated = true;
    FShared->Changed.notify_all();
  }
  FSleeper.Wake();
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

std::int64_t TUpdateThread::GetTickCount() const {
  std::lock_guard guard(FShared->Lock);
  return FShared->Ticks;
}

std::int64_t TUpdateThread::GetQueuedSteps() const {
  std::lock_guard guard(FShared->Lock);
  return FShared->QueuedSteps;
}

// Returns false when the timeout passes first; the wait is also woken by Terminate, but only the
// tick count ends it early.
bool TUpdateThread::WaitForTicks(std::int64_t ticks, std::chrono::milliseconds timeout) const {
  std::unique_lock guard(FShared->Lock);
  return FShared->Changed.wait_for(guard, timeout, [&] { return FShared->Ticks >= ticks; });
}

void TUpdateThread::Execute(std::int64_t firstDue) {
  pthread_setname_np(pthread_self(), "TUpdateThread");
  std::int64_t due = firstDue;
  for (;;) {
    {
      std::lock_guard guard(FShared->Lock);
      if (FShared->Terminated) return;
    }
    FSleeper.SleepUntil(due);
    std::lock_guard guard(FShared->Lock);
    // Checked again because Terminate may have been what ended the sleep.
    if (FShared->Terminated) return;
    const std::int64_t now = TickCountMs();
    if (now < due) continue;  // woken early
    // After a long stall the steps start again from now instead of catching up.
    due += kStepIntervalMs;
    // If the interval were 100, with due 1000 and now 1350, due would become 1100, still in the
    // past, and so be set to 1450.
    if (due <= now) due = now + kStepIntervalMs;
    ++FShared->Ticks;
    // At most one step waits in the queue. While the main thread is busy, ticks go on counting but
    // steps do not pile up and later play in a rush.
    if (FShared->Progress != nullptr && !FShared->StepPending) {
      FShared->StepPending = true;
      ++FShared->QueuedSteps;
      // The step holds the shared record and not this object, so it can still run after the thread
      // object is destroyed.
      Queue([shared = FShared] { RunStep(shared); });
    }
    FShared->Changed.notify_all();
  }
}

void TUpdateThread::RunStep(const std::shared_ptr<TShared>& shared) {
  TWorkProgress* progress;
  {
    std::lock_guard guard(shared->Lock);
    // Cleared before the step runs, so the next tick can queue another one meanwhile. The step
    // itself runs outside the lock, which the timer thread needs for its ticks.
    shared->StepPending = false;
    progress = shared->Progress;
  }
  // The window is detached in the main thread before it goes, so an attached
  // one is still alive here.
  if (progress != nullptr) progress->StepAnimation();
}

// --- TWorkProgress ---

TWorkProgress::~TWorkProgress() {
  // Outside the main thread StopWorking would queue a call holding a reference to this object,
  // which is already being destroyed.
  if (IsMainThread()) {
    while (FForm && FNestCount > 0) StopWorking();
  }
  if (FAnimator) FAnimator->Terminate();
  FAnimator.reset();
  if (FForm) FForm->deleteLater();  // safe from any thread
}

void TWorkProgress::StartWorking(const std::string& caption) { StartWorkingAt(TRect{}, 0, caption, ""); }

void TWorkProgress::StartWorkingAt(const TRect& rect, int placement, const std::string& caption,
                                   const std::string& animationFile) {
  if (!IsMainThread()) {
    // The queued call holds a reference, which keeps this object alive until it has run. The
    // caller gets control back before the window exists.
    IPtr<TWorkProgress> self(this);
    Queue([self, rect, placement, caption, animationFile] {
      self->StartWorkingAt(rect, placement, caption, animationFile);
    });
    return;
  }
  // A failure here leaves the work without a busy window, never stops it.
  try {
    if (!FForm) {
      FForm = new TImWorkingForm();
      PlaceControlInRect(rect, placement, FForm);
    }
    if (!FAnimator) FAnimator = std::make_unique<TUpdateThread>();
    // Only the outermost start loads an animation and shows the window; a nested one just raises
    // the count and sets its caption.
    if (FNestCount == 0) {
      try {
        std::string file = animationFile;
        if (file.empty() || !fileExists(file)) file = RandomAnimationFile();
        // The waiting text is removed only once an animation has loaded, so a missing or
        // unreadable file leaves the text to show.
        if (!file.empty() && FForm->Animator->LoadFromFile(file)) FForm->Panel->clear();
      } catch (...) {
      }
      FForm->CaptionText = caption;
      // Attached before the thread starts, so the first tick already has something to step.
      FAnimator->SetProgress(this);
      FAnimator->Start();
      FForm->show();
      FForm->FormActivate();
    }
  } catch (...) {
  }
  if (!FForm) return;  // nothing to stop later either
  // Counted even when a step above failed, so that each start still matches one stop. It comes
  // before the caption call, which dispatches messages and may run a queued stop.
  ++FNestCount;
  SetWorkingCaption(caption);
}

void TWorkProgress::SetWorkingCaption(const std::string& caption) {
  if (!IsMainThread()) {
    IPtr<TWorkProgress> self(this);
    Queue([self, caption] { self->SetWorkingCaption(caption); });
    return;
  }
  if (!FForm) return;
  // An empty caption keeps the present text, but messages are still dispatched.
  if (!caption.empty()) {
    FForm->CaptionText = caption;
    FForm->CaptionLabel->setText(QString::fromStdString(caption));
  }
  DispatchMessages();
}

void TWorkProgress::StopWorking() {
  if (!IsMainThread()) {
    IPtr<TWorkProgress> self(this);
    Queue([self] { self->StopWorking(); });
    return;
  }
  if (!FForm) return;
  // After two starts the count is 2: the first stop leaves 1 and returns, the second reaches 0 and
  // closes the window.
  if (--FNestCount > 0) return;
  FNestCount = 0;
  // Ends the thread and detaches this object first, so a step still in the queue finds no progress
  // object and does nothing.
  if (FAnimator) FAnimator->Terminate();
  FAnimator.reset();
  // Forgotten before the last dispatch, so that a start run by it makes a
  // window of its own rather than one about to go.
  QPointer<TImWorkingForm> form = FForm;
  FForm = nullptr;
  form->Animator->Clear();
  try {
    DispatchMessages();
  } catch (...) {
    // The window is freed on this path too, before the exception goes on to the caller.
    FreeForm(form);
    throw;
  }
  FreeForm(form);
}

void TWorkProgress::FreeForm(const QPointer<TImWorkingForm>& form) {
  // Without the application the window is gone or cannot be freed safely.
  if (QCoreApplication::instance() != nullptr) delete form.data();
}

void TWorkProgress::StepAnimation() {
  if (!FForm) return;
  FForm->Animator->NextFrame();
  // Paints at once; an update would wait for the event loop, which a busy main thread may not
  // reach.
  FForm->Animator->repaint();
}

// --- the unit ---

std::string RandomAnimationFile() {
  // With no directory manager, folder or GIF file the result is an empty name, and StartWorkingAt
  // then shows its text without an animation.
  IPtr<IDirManager> dirs = TryCreateInterface<IDirManager>();
  if (!dirs) return "";
  const std::string folder = dirs->GetDir("DataDir", nullptr);
  if (folder.empty()) return "";
  const std::vector<std::string> files = FindFilesByMasks(folder, "*.gif", false);
  if (files.empty()) return "";
  return files[static_cast<std::size_t>(Random(static_cast<std::int32_t>(files.size())))];
}

namespace {
// Made by the first show and kept after hiding for the next one, until FinalizeImWorkingImp lets
// go of it.
IPtr<TWorkProgress> workingWindow;  // main thread only
}

void ShowWorking(const std::string& caption, const std::string& animationFile) {
  ShowWorkingAt(TRect{}, 0, caption, animationFile);
}

void ShowWorkingAt(const TRect& rect, int placement, const std::string& caption, const std::string& animationFile) {
  if (!IsMainThread()) {
    Queue([rect, placement, caption, animationFile] { ShowWorkingAt(rect, placement, caption, animationFile); });
    return;
  }
  if (!workingWindow) workingWindow = MakeRef<TWorkProgress>();
  workingWindow->StartWorkingAt(rect, placement, caption, animationFile);
}

void HideWorking() {
  if (!IsMainThread()) {
    Queue([] { HideWorking(); });
    return;
  }
  if (workingWindow) workingWindow->StopWorking();
}

// Null before the first show. The pointer carries no reference, so the caller must not keep it
// past the finalization.
TWorkProgress* GetWorkingWindow() { return workingWindow.get(); }

void InitializeImWorkingImp() {
  SetLanguageSwitchBusyHooks([](const std::string& caption) { ShowWorking(caption); }, [] { HideWorking(); });
}

void FinalizeImWorkingImp() {
  // The hooks go first, so a language switch can no longer make a new window once the reference is
  // dropped.
  SetLanguageSwitchBusyHooks(nullptr, nullptr);
  workingWindow = nullptr;
}
