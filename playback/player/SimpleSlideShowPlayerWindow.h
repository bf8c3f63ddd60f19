#pragma once
// The player window with a navigation bar: buttons for previous, pause, play,
// next, music, sound, quit and info, shown always, while the mouse moves or
// on a left click as the settings say; keys and clicks that steer the show;
// the pointer hidden after two seconds without movement (full screen only);
// the screen saver and suspend held off while the window is open.
//
// The bar's buttons are QActions of a tool bar in a child panel. The pointer
// timer fires every 200 ms; what it compares against comes from the
// program's clock, so tests call MouseVisibleTimerTimer after moving the
// test clock. Main thread only.

#include "framework/InfoDialogInt.h"
#include "playback/player/PlayerWindow.h"

#include <QPoint>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QToolBar;
class TStandardSlideShowPlayerProperties;
class TScreenSaverInhibitor;

class TSimpleSlideShowPlayerWindowForm : public TPlayerWindowForm {
public:
  TSimpleSlideShowPlayerWindowForm();
  ~TSimpleSlideShowPlayerWindowForm() override;
  static TPlayerWindowForm* CreateForm() { return new TSimpleSlideShowPlayerWindowForm(); }

  void Init(TSlideShowPlayer* player, TSlideShow* show, int height, int width,
            TSlideShowPlayerProperties* settings) override;
  void LayoutPaintBox() override;

  // Watches keys and mouse before the player's hook sees them.
  virtual void HandleInput(const TPlayerMessage& message);
  virtual void UpdateButtons();
  virtual void ShowNavigationBar(bool force);
  virtual void HideNavigationBar();
  virtual bool IsNavigationBarVisible();
  virtual void TogglePause();
  virtual void ToggleMusic();
  virtual void ToggleSound();
  virtual void PlayerStateChanged();

  void PrevBtnClick();
  void PauseBtnClick();
  void PlayBtnClick();
  void NextBtnClick();
  void MusicBtnClick() { ToggleMusic(); }
  void SoundBtnClick() { ToggleSound(); }
  void QuitBtnClick();
  // Pauses a playing show for the info dialog and resumes it afterwards;
  // nothing without a dialog.
  void InfoBtnClick();
  virtual void LogoImageClick() {}
  void MouseVisibleTimerTimer();

  // Input already queued for the window and its paint box is dropped (after
  // a modal dialog, so that the keys typed into it do not steer the show).
  void FlushInputMessages();
  // Hidden only in full screen, over the window, with the focus, and (unless
  // forced) not over the bar.
  void HideMousePointer(bool force);
  void ShowMousePointer();
  bool IsPointerShown() const { return CursorShown; }
  // The settings of the window; defaults when the player's are of another class.
  TStandardSlideShowPlayerProperties* StandardSettings() const;

  QWidget* NavigationBar = nullptr;
  QToolBar* ToolBar = nullptr;
  QLabel* LogoImage = nullptr;
  QAction *PrevBtn{}, *PauseBtn{}, *PlayBtn{}, *NextBtn{}, *Separator1{}, *MusicBtn{}, *SoundBtn{}, *Separator2{},
      *QuitBtn{}, *InfoBtn{};
  QTimer MouseVisibleTimer;
  std::int64_t LastActivity = 0;
  int LastMouseX = 0;
  int LastMouseY = 0;
  bool CursorShown = true;

  // Where the pointer is, in screen coordinates; false when it cannot be
  // read. QCursor::pos by default (tests place it themselves).
  std::function<bool(QPoint& global)> PointerSource;
  // Whether the window has the keyboard focus; isActiveWindow by default.
  std::function<bool()> FocusSource;
  // The info dialog; GetInfoDialog by default.
  std::function<IPtr<IInfoDialog>()> InfoDialogSource;

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

  // The keys of the window (Windows key codes); true when one acted.
  virtual bool HandleKey(std::intptr_t key);
  // A mouse move seen by HandleInput, at a client position.
  virtual void MouseMoved(const QPoint& at);
  // The timer's check for movement since the pointer or the bar hid.
  virtual void TimerPointerMoved(const QPoint& at);
  bool MovedFromLast(const QPoint& at) const;
  // The pointer in client coordinates; (0, 0) when it cannot be read.
  QPoint PointerClientPos() const;
  bool PointerOverBar(const QPoint& at) const;
  // Shows the buttons the settings' bit set asks for (before the separators
  // are tidied).
  virtual void SetButtonVisibility(std::uint8_t bits);
  // The bar's buttons and separators in their order.
  std::vector<QAction*> BarItems() const;
  // A visible separator stays only between visible buttons.
  void TidySeparators();
  void PlaceNavigationBar();
  // The bar's place at the bottom, whether it is shown or not.
  QRect NavigationBarArea() const;
  QAction* AddButton(const char* name, const std::string& hint, int image, std::function<void()> click);
  // The logo resource drawn over the bar's colour into LogoImage; false when
  // it could not be loaded.
  bool LoadLogo(const char* resourceName);

private:
  std::unique_ptr<TScreenSaverInhibitor> FInhibitor;
  bool FDroppingInput = false;
};

// The screen saver and the desktop's idle actions (suspend) held off through
// org.freedesktop.ScreenSaver on the session bus while Inhibit is in force;
// nothing without a session bus or the service.
class TScreenSaverInhibitor {
public:
  TScreenSaverInhibitor() = default;
  ~TScreenSaverInhibitor() { UnInhibit(); }
  TScreenSaverInhibitor(const TScreenSaverInhibitor&) = delete;
  TScreenSaverInhibitor& operator=(const TScreenSaverInhibitor&) = delete;

  void Inhibit();
  void UnInhibit();
  bool Inhibiting() const;

private:
  struct TState;
  std::shared_ptr<TState> FState;
};
