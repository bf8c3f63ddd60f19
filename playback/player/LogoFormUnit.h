#pragma once
// The logo window: a borderless window on top of the others that shows a
// logo for a while or until it is clicked. The start-up shows it with the
// program's logo; the player shows its descendant (PlayerLogoUnit.h) with
// the show's logo while the show is prepared.
//
// The display time starts when the window is first activated or first shown,
// whichever comes first (a window that the window system never activates
// still closes). The timer and WaitUntilElapsed read platform/Clock, so tests
// move the time by hand.

#include "framework/vcl/Graphic.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QFrame;
class QPainter;
class QTimer;
class TBitmap32;
class TLogoForm;
class TPicture;

// The form to create: how ShowLogo makes a form of the caller's class.
using TLogoFormClass = TLogoForm* (*)();

// The paint box: paints through the form and reports clicks.
class TLogoPaintBox : public QWidget {
public:
  explicit TLogoPaintBox(TLogoForm* form, QWidget* parent);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  TLogoForm* FForm;
  bool FPressed = false;
};

class TLogoForm : public QDialog {
public:
  // Default display time in ms.
  static constexpr std::int32_t DefaultDuration = 4000;
  // The timer's interval in ms; WaitUntilElapsed looks at the clock this often.
  static constexpr int TimerInterval = 100;
  static constexpr int WaitInterval = 50;

  TLogoForm();
  // Frees the loaded picture, or else the graphic handed to ShowLogo.
  ~TLogoForm() override;

  // Creates a form of the class FormClass gives, sizes it to the logo (the
  // bitmap given, which the form then owns; without one the program's logo:
  // "HomeDir" of the directory manager + the application's product picture
  // file) and shows it. A logo that cannot be loaded leaves the window at its
  // designed size, white, with an error text. The timer runs only when
  // duration is not 0. Modal: shows it modally and returns when it closed;
  // with freeOnClose the form is gone then and the answer is nullptr.
  // Otherwise the window is shown and painted at once (pending events run
  // until the window system has mapped it, at most a second, without user
  // input); with freeOnClose it frees itself when it closes.
  static TLogoForm* ShowLogo(bool modal, std::int32_t duration, std::unique_ptr<TGraphic> bitmap = nullptr,
                             bool freeOnClose = true);
  static TLogoFormClass FormClass();

  // Called before the form is sized to its logo; nothing here.
  virtual void PrepareSize();
  // Returns once Duration ms have passed since the display time started
  // (looking every 50 ms), or once the window closed or hid (a click on the
  // logo). Meanwhile the event loop runs, so every window stays painted,
  // but keys, and clicks anywhere but on the logo, are dropped: they must
  // not act late on what the caller shows next. At once when the time never
  // started, Duration is not positive or the window is not shown.
  virtual void WaitUntilElapsed();
  // Shows the window when it is hidden, then closes it.
  virtual void CloseLogo();

  // The timer's handler: closes the window once more than Duration ms have
  // passed since the display time started; never with Duration 0.
  void TimerTimer();
  void FormActivate();
  void PaintBoxClick();
  void PaintBoxPaint(QPainter& canvas);

  QFrame* MainPanel;
  QFrame* LogoPanel;
  TLogoPaintBox* PaintBox;
  QFrame* AdditionalPanel;
  QTimer* Timer;

  bool FirstActivation = true;
  // The display time's start: the window's show, then the logo's first paint.
  std::int64_t StartTick = 0;
  std::int32_t Duration = DefaultDuration;
  bool FreeOnClose = false;

  // The painted graphic (nullptr without a logo); owned through
  // LoadedPicture or, for a given bitmap, by the form.
  TGraphic* Logo() const { return FLogo; }
  TPicture* LoadedPicture() const { return FLoadedPicture.get(); }
  // Whether the display time has started.
  bool Started() const { return !FirstActivation; }

  // Lays out the panels: the additional panel at the bottom when visible, the
  // logo panel and the paint box fill the rest.
  virtual void AlignControls();

protected:
  // Shows a created form (the steps of ShowLogo after the creation).
  static TLogoForm* ShowForm(TLogoForm* form, bool modal, std::int32_t duration, std::unique_ptr<TGraphic> bitmap,
                             bool freeOnClose);

  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  // Loads the program's logo into LoadedPicture; nullptr when that fails.
  TGraphic* LoadProgramLogo();
  void SetLogo(TGraphic* logo);
  void StartTime();

  std::unique_ptr<TPicture> FLoadedPicture;
  std::unique_ptr<TGraphic> FOwnedGraphic;
  TGraphic* FLogo = nullptr;
  bool FPainted = false;  // the logo was painted once: its time runs
  std::int64_t FShownTick = 0;  // when the window was shown
  // When the display time is over: a logo shown but not yet painted has its
  // time ahead of it (within a limit).
  std::int64_t DueTick() const;
  // The logo as drawn; made once when the logo is set.
  std::unique_ptr<TBitmap32> FLogoImage;
};

// Whether a logo window (of any class) is shown now; the program turns its
// event loop while one is, before its main window exists.
bool IsLogoWindowShowing();
