#include "playback/player/PlayerWindow.h"

#include "framework/RectTools.h"
#include "framework/ui/MessageEvents.h"
#include "pictures/Bitmap32.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/ui/WinPntBx32.h"
#include "platform/Clock.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowPlayerProperties.h"
#include "slideshow/SlideShowProperties.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

TPlayerWindowForm* ActivePlayerWindow = nullptr;

// The longest rest between two idle calls: a change that nothing announces
// is still noticed within it. BRISVUE_PLAYER_IDLE_GUARD_MS lengthens it, so
// that a test can tell a step that was woken from one the guard ran.
int IdleGuardMs() {
  static const int guard = [] {
    const char* chosen = std::getenv("BRISVUE_PLAYER_IDLE_GUARD_MS");
    if (chosen == nullptr || *chosen == '\0') return 1000;
    char* end = nullptr;
    const long ms = std::strtol(chosen, &end, 10);
    return (*end == '\0' && ms >= 1 && ms <= 600000) ? int(ms) : 1000;
  }();
  return guard;
}
// A replaced clock (the tests') moves by hand: a rest looks at it this often.
constexpr std::int64_t ReplacedClockLookMs = 5;

constexpr std::uint32_t WM_MOUSEMOVE_MESSAGE = 512;
constexpr std::uint32_t WM_LBUTTONDOWN_MESSAGE = 513;
constexpr std::uint32_t WM_RBUTTONDOWN_MESSAGE = 516;
constexpr std::uint32_t WM_MBUTTONDOWN_MESSAGE = 519;

// The key-state flags of a mouse message's wParam.
std::intptr_t PlayerMouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  std::intptr_t flags = 0;
  if (buttons & Qt::LeftButton) flags |= 1;
  if (buttons & Qt::RightButton) flags |= 2;
  if (modifiers & Qt::ShiftModifier) flags |= 4;
  if (modifiers & Qt::ControlModifier) flags |= 8;
  if (buttons & Qt::MiddleButton) flags |= 16;
  return flags;
}

QScreen* PlayerScreenOf(const QWidget* widget) {
  QScreen* screen = widget->screen();
  return screen ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

double PlayerScreenRate(double reported) { return std::isfinite(reported) && reported >= 1 ? reported : 60; }

TPlayerWindowForm::TPlayerWindowForm() : QWidget(nullptr, Qt::Window) {
  ActivePlayerWindow = this;
  setWindowTitle(QStringLiteral("Montra-Player"));
  setAttribute(Qt::WA_QuitOnClose, false);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  resize(513, 338);
  PaintBox = new TWinPaintBox32(this);
  PaintBox->setFocusPolicy(Qt::NoFocus);
  PaintBox->installEventFilter(this);
  PaintBox->setMouseTracking(true);
  setMouseTracking(true);
  FIdleTimer = new QTimer(this);
  FIdleTimer->setSingleShot(true);
  // A coarse timer may fire late by a twentieth of its interval: the next
  // picture would come late.
  FIdleTimer->setTimerType(Qt::PreciseTimer);
  QObject::connect(FIdleTimer, &QTimer::timeout, this, [this] { IdleTimerFired(); });
}

TPlayerWindowForm::~TPlayerWindowForm() {
  if (ActivePlayerWindow == this) ActivePlayerWindow = nullptr;
}

TPlayerWindowForm* TPlayerWindowForm::Active() { return ActivePlayerWindow; }

void TPlayerWindowForm::Init(TSlideShowPlayer* player, TSlideShow* show, int height, int width,
                             TSlideShowPlayerProperties* settings) {
  Settings = settings;
  Show = show;
  Player = player;
  FullScreenMode = settings == nullptr || settings->FullScreen;
  if (FullScreenMode) {
    // Full screen at the screen's current mode, regardless of the work area.
    setWindowFlag(Qt::FramelessWindowHint, true);
    setGeometry(PlayerScreenOf(this)->geometry());
  } else {
    SetWindowed(settings);
  }
  if (width != 0 && height != 0)
    PaintBox->setGeometry(0, 0, width, height);
  else
    LayoutPaintBox();
  // Pending events only: user input waits for the show.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  TBitmap32* buffer = PaintBox->Buffer();
  buffer->Clear(0xFF000000);
  if (!Background) Background.reset(NewObject<TBitmap32>());
  Background->SetSize(buffer->Width(), buffer->Height());
  Background->Clear(0xFF000000);
  PaintBox->ClearDirtyRect();
}

void TPlayerWindowForm::SetWindowed(TSlideShowPlayerProperties* settings) {
  setWindowFlag(Qt::FramelessWindowHint, false);
  const QRect work = PlayerScreenOf(this)->availableGeometry();
  const int width = std::min(std::max(settings->WindowWidth, 1), work.width());
  const int height = std::min(std::max(settings->WindowHeight, 1), work.height());
  setGeometry(work.left() + (work.width() - width) / 2, work.top() + (work.height() - height) / 2, width, height);
}

void TPlayerWindowForm::LayoutPaintBox() {
  const TRect client = Rect(0, 0, width(), height());
  TSlideShowProperties* properties = Show ? Show->SlideShowProperties() : nullptr;
  if (properties == nullptr || properties->AspectX == 0 || properties->AspectY <= 0) {
    PaintBox->setGeometry(0, 0, width(), height());
    return;
  }
  TRect fitted;
  FitRectInto(Rect(0, 0, properties->AspectX, properties->AspectY), client, true, fitted);
  PaintBox->setGeometry(fitted.Left, fitted.Top, fitted.Right - fitted.Left, fitted.Bottom - fitted.Top);
}

int TPlayerWindowForm::RunModal() {
  QEventLoop loop;
  FLoop = &loop;
  setWindowModality(Qt::ApplicationModal);
  if (FullScreenMode)
    showFullScreen();
  else
    show();
  ScheduleIdle(0);
  if (!FClosed) loop.exec();
  FIdleTimer->stop();
  FLoop = nullptr;
  hide();
  return 0;
}

void TPlayerWindowForm::OnIdle() {
  if (FirstIdle) {
    FirstIdle = false;
    if (Player) Player->StartClocks(Player->StartTime);
  }
  if (FIdleStep) FIdleStep();
}

void TPlayerWindowForm::IdleTimerFired() {
  if (FClosed || FLoop == nullptr) return;
  // Early on a replaced clock: not yet.
  if (TickCountMs() < FIdleDue) {
    ArmIdleTimer();
    return;
  }
  FIdleDelay = 0;
  FWoken = false;
  OnIdle();
  if (FClosed || FLoop == nullptr) return;
  ScheduleIdle(FWoken ? 0 : FIdleDelay);
}

void TPlayerWindowForm::ScheduleIdle(int ms) {
  if (ms < 0 || ms > IdleGuardMs()) ms = IdleGuardMs();
  FIdleDue = TickCountMs() + ms;
  ArmIdleTimer();
}

void TPlayerWindowForm::ArmIdleTimer() {
  const std::int64_t left = std::max<std::int64_t>(FIdleDue - TickCountMs(), 0);
  FIdleTimer->start(int(TestClockInstalled() ? std::min(left, ReplacedClockLookMs) : left));
}

void TPlayerWindowForm::WakeIdle() {
  FWoken = true;
  if (FLoop == nullptr || FClosed || !FIdleTimer->isActive()) return;
  // Due at once already. Starting the timer again would put the call behind
  // every timer due meanwhile: wakes at each turn of a busy loop (a repaint
  // at every turn, on a slow machine) kept it away for good.
  if (FIdleTimer->interval() == 0) return;
  FIdleDue = TickCountMs();
  FIdleTimer->start(0);
}

bool TPlayerWindowForm::Resting() const {
  return FLoop != nullptr && !FClosed && FIdleTimer->isActive() && FIdleDue > TickCountMs();
}

double TPlayerWindowForm::RefreshRate() const {
  QScreen* screen = PlayerScreenOf(this);
  return PlayerScreenRate(screen ? screen->refreshRate() : 0);
}

bool TPlayerWindowForm::HookMessage(const TPlayerMessage& message) { return FMessageHook && FMessageHook(message); }

bool TPlayerWindowForm::MessageOf(QEvent* event, TPlayerMessage& message) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      message.Msg = WM_KEYDOWN_MESSAGE;
      message.WParam = WindowsKeyCode(key->key());
      message.LParam = (key->modifiers() & Qt::AltModifier) ? KeyMessageAltDown : 0;
      return true;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (event->type() == QEvent::MouseMove)
        message.Msg = WM_MOUSEMOVE_MESSAGE;
      else if (mouse->button() == Qt::LeftButton)
        message.Msg = WM_LBUTTONDOWN_MESSAGE;
      else if (mouse->button() == Qt::RightButton)
        message.Msg = WM_RBUTTONDOWN_MESSAGE;
      else if (mouse->button() == Qt::MiddleButton)
        message.Msg = WM_MBUTTONDOWN_MESSAGE;
      else
        return false;
      const QPoint at = mouse->position().toPoint();
      message.WParam = PlayerMouseFlags(mouse->buttons(), mouse->modifiers());
      message.LParam = std::intptr_t((at.x() & 0xFFFF) | ((at.y() & 0xFFFF) << 16));
      return true;
    }
    default:
      if (event->type() >= QEvent::User && event->type() <= QEvent::MaxUser) {
        message.Msg = std::uint32_t(event->type() - QEvent::User);
        if (auto* posted = dynamic_cast<TMessageEvent*>(event)) {
          message.WParam = posted->WParam;
          message.LParam = posted->LParam;
        }
        return true;
      }
      return false;
  }
}

bool TPlayerWindowForm::event(QEvent* event) {
  TPlayerMessage message;
  if (MessageOf(event, message)) {
    const bool handled = HookMessage(message);
    // A key, a click or a posted message may have changed what is due.
    if (message.Msg != WM_MOUSEMOVE_MESSAGE) WakeIdle();
    if (handled) return true;
    if (message.Msg == WM_CLOSE_MESSAGE) {
      close();
      return true;
    }
  }
  return QWidget::event(event);
}

bool TPlayerWindowForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PaintBox) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint) {
      ++FScreenPaints;
      // The player's clocks wait for this paint: the next idle call, after
      // the paint went to the window system, lets them go.
      if (Player && Player->AwaitsScreenPaint()) WakeIdle();
    }
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress) {
      TPlayerMessage message;
      if (MessageOf(event, message)) HookMessage(message);
      if (type == QEvent::MouseButtonPress) WakeIdle();
      // The box has no use for the mouse: the form does not see it twice.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TPlayerWindowForm::closeEvent(QCloseEvent* event) {
  // Closing twice stops playback again on already cleared state.
  if (Player) Player->StopPlayback();
  FClosed = true;
  if (FLoop) FLoop->quit();
  event->accept();
}

void TPlayerWindowForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  raise();
  activateWindow();
}
