#pragma once
// The screen tests' window manager: openbox started on the test's X server
// (it frames windows with title bars, as a desktop's window manager does),
// and the X server's own view of the windows, over a connection of the
// test's own.

#include <QMargins>
#include <QProcess>
#include <QRect>

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <string>

class TWindowServerView {
public:
  TWindowServerView();
  ~TWindowServerView();
  TWindowServerView(const TWindowServerView&) = delete;
  TWindowServerView& operator=(const TWindowServerView&) = delete;

  bool Connected() const { return FRoot != 0; }

  // A window manager runs and manages new windows: the root names its check
  // window, that window names itself (a name left on the root by one that
  // ended names a window that is gone), and a window mapped now is taken
  // over within the time. Openbox names itself before it is through its
  // start: a window mapped just after the names appeared was seen to stay
  // unmapped and unmanaged for good.
  bool WindowManagerManages(std::chrono::milliseconds within);

  // The frame the window manager put round the window (left, top, right,
  // bottom); null until it did.
  QMargins FrameExtents(xcb_window_t window);

  // The window's client area on the screen; empty when the server does not
  // know the window.
  QRect ClientArea(xcb_window_t window);

  // The window the window is transient for (WM_TRANSIENT_FOR: the window
  // it belongs to); none without one.
  xcb_window_t TransientFor(xcb_window_t window);

  // Whether the window manager stacks upper above lower (its list of the
  // windows it manages, bottom to top, _NET_CLIENT_LIST_STACKING); false
  // when it manages either not.
  bool StackedAbove(xcb_window_t upper, xcb_window_t lower);

private:
  // The window a property of type WINDOW names; none without it.
  xcb_window_t WindowProperty(xcb_window_t window, xcb_atom_t name);
  // Maps a small window of this connection and waits until the window
  // manager gives it WM_STATE; the window goes again either way.
  bool TakesOverAWindow(std::chrono::milliseconds within);
  xcb_atom_t Atom(const char* name);

  xcb_connection_t* FConnection = nullptr;
  xcb_window_t FRoot = 0;
};

// openbox on the test's display, ended with the object.
class TOpenboxSession {
public:
  TOpenboxSession() = default;
  ~TOpenboxSession() { Stop(); }
  TOpenboxSession(const TOpenboxSession&) = delete;
  TOpenboxSession& operator=(const TOpenboxSession&) = delete;

  // Whether openbox is installed.
  static bool Available();
  // Starts openbox with the configuration file (none: its own); false when
  // it does not come up and manage windows.
  bool Start(TWindowServerView& server, const std::string& configuration = {});
  void Stop();

private:
  std::unique_ptr<QProcess> FProcess;
};
