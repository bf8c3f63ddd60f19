#pragma once
// The window a player shows a slideshow in: black, holding one buffered paint
// box whose back buffer the slideshow objects draw into, and a background
// bitmap of the same size from which the player restores the buffer.
//
// It runs modally in an event loop of its own, in which a timer is the idle
// handler that drives the player's frame step. Each step says when the next
// one has work (DelayNextIdle; 0 at once), and the loop sleeps until then on
// the program's clock: keys, mouse clicks, posted messages and WakeIdle end
// the sleep at once. Every message of the window and of the paint box goes
// to the player's hook first: keys as
// message 256 with the Windows key code, the mouse as 512, 513, 516 and 519,
// posted messages as events of MessageEventType(n) (framework/ui). One player
// window exists at a time. Main thread only.

#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Types.h"
#include "playback/player/SlideShowPlayer.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QEventLoop;
class QTimer;
class TBitmap32;
class TSlideShow;
class TSlideShowPlayer;
class TSlideShowPlayerProperties;
class TWinPaintBox32;

// DelayNextIdle: no idle call until WakeIdle.
inline constexpr int PlayerIdleUntilWoken = -1;

// The frames per second a screen shows, from what it reports: 60 where it
// reports none.
double PlayerScreenRate(double reported);

class TPlayerWindowForm : public QWidget {
public:
  TPlayerWindowForm();
  ~TPlayerWindowForm() override;

  // The player window that exists now; nil when none.
  static TPlayerWindowForm* Active();
  // For the player classes' window class.
  static TPlayerWindowForm* CreateForm() { return new TPlayerWindowForm(); }

  // Prepares the window for a show: full screen or windowed by the
  // settings, the paint box at (0, 0, width, height) when both are given,
  // else laid out for the show's aspect; pending events are delivered
  // (without user input); the buffer and the black background get the paint
  // box's size.
  virtual void Init(TSlideShowPlayer* player, TSlideShow* show, int height, int width,
                    TSlideShowPlayerProperties* settings);
  // The client size of the settings, limited to the screen's work area and
  // centred in it.
  virtual void SetWindowed(TSlideShowPlayerProperties* settings);
  // The largest rectangle of the show's design aspect centred in the client
  // area; all of it when the show has no aspect.
  virtual void LayoutPaintBox();
  void SetMessageHook(std::function<bool(const TPlayerMessage&)> hook) { FMessageHook = std::move(hook); }
  void SetIdleStep(std::function<void()> step) { FIdleStep = std::move(step); }
  // Shows the window and runs until it closes.
  virtual int RunModal();
  // One idle call: the first starts the player's clocks, every one runs the
  // frame step.
  virtual void OnIdle();
  // Passes a message to the hook; True when it took it.
  bool HookMessage(const TPlayerMessage& message);
  // The next idle call comes no earlier than ms from now (PlayerIdleUntilWoken:
  // only once woken): the frame step waits in the event loop, which keeps
  // handling input meanwhile. A step that sets nothing is followed at once.
  void DelayNextIdle(int ms) { FIdleDelay = ms; }
  int NextIdleDelay() const { return FIdleDelay; }
  // Ends the wait for the next idle call: it comes as soon as the event loop
  // gets to it (after the running call, when one runs). Main thread.
  void WakeIdle();
  // While RunModal runs: the next idle call waits for a later time or a wake.
  bool Resting() const;
  // The frames per second the window's screen shows: nothing moving is
  // drawn more often.
  virtual double RefreshRate() const;
  // How often the paint box has been painted in the window: what its buffer
  // held before is on the screen once the count moved on (the paint is handed
  // to the window system before the next idle call).
  std::int64_t ScreenPaints() const { return FScreenPaints; }

  TSlideShowPlayer* Player = nullptr;
  TWinPaintBox32* PaintBox = nullptr;
  bool FirstIdle = true;
  TSlideShowPlayerProperties* Settings = nullptr;
  TSlideShow* Show = nullptr;
  TOwnedObject<TBitmap32> Background;
  bool FullScreenMode = false;

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // The mouse and key messages of a Qt event; False for other events.
  static bool MessageOf(QEvent* event, TPlayerMessage& message);

private:
  // The idle timer went off: the idle call when its time has come.
  void IdleTimerFired();
  // The next idle call ms from now on the program's clock.
  void ScheduleIdle(int ms);
  void ArmIdleTimer();

  std::function<bool(const TPlayerMessage&)> FMessageHook;
  std::function<void()> FIdleStep;
  QEventLoop* FLoop = nullptr;
  QTimer* FIdleTimer = nullptr;
  bool FClosed = false;
  int FIdleDelay = 0;
  // When the next idle call is due (program clock).
  std::int64_t FIdleDue = 0;
  // A wake came while an idle call ran: the next one follows at once.
  bool FWoken = false;
  std::int64_t FScreenPaints = 0;
};
