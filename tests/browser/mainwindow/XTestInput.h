#pragma once
// Mouse clicks and key presses through the X server, as the user's mouse and
// keyboard give them (the XTest extension, loaded at run time, over a
// connection of its own to $DISPLAY, so any thread may use it). A click or key
// Qt's test library sends reaches the widget at once, even where the server
// would send it nowhere (a window left blocked, a grab not let go) or while the
// program keeps its input queued; these do not.

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPoint>
#include <QStyleHints>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>

class TXTestInput {
public:
  TXTestInput() {
    FX11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    FXTest = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!FX11 || !FXTest) return;
    FOpen = reinterpret_cast<TOpen>(dlsym(FX11, "XOpenDisplay"));
    FClose = reinterpret_cast<TClose>(dlsym(FX11, "XCloseDisplay"));
    FFlush = reinterpret_cast<TFlush>(dlsym(FX11, "XFlush"));
    FMotion = reinterpret_cast<TMotion>(dlsym(FXTest, "XTestFakeMotionEvent"));
    FButton = reinterpret_cast<TButton>(dlsym(FXTest, "XTestFakeButtonEvent"));
    FKey = reinterpret_cast<TKey>(dlsym(FXTest, "XTestFakeKeyEvent"));
    FKeycode = reinterpret_cast<TKeycode>(dlsym(FX11, "XKeysymToKeycode"));
    FSync = reinterpret_cast<TSync>(dlsym(FX11, "XSync"));
    if (FOpen && FClose && FFlush && FSync && FMotion && FButton && FKey && FKeycode)
      FDisplay = FOpen(std::getenv("DISPLAY"));
  }
  ~TXTestInput() {
    if (FDisplay) FClose(FDisplay);
    if (FXTest) dlclose(FXTest);
    if (FX11) dlclose(FX11);
  }
  TXTestInput(const TXTestInput&) = delete;
  TXTestInput& operator=(const TXTestInput&) = delete;

  // False without the X libraries (libx11-6, libxtst6) or a display.
  bool IsValid() const { return FDisplay != nullptr; }

  // A click at the screen position, with the left button (1) or another
  // (3 the right). Never half of a double click: a click of the same button
  // near the last one waits (running the events) until the double-click
  // interval has passed; a new window at the same place would take the two
  // as a double click and open what a double click opens.
  void Click(const QPoint& global, unsigned int button = 1) {
    const QStyleHints* hints = QGuiApplication::styleHints();
    const auto interval = std::chrono::milliseconds(hints->mouseDoubleClickInterval() + 100);
    if (FClicked && button == FLastButton &&
        (global - FLastClick).manhattanLength() <= hints->mouseDoubleClickDistance() + 4) {
      while (std::chrono::steady_clock::now() - FLastClickTime < interval)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    FMotion(FDisplay, -1, global.x(), global.y(), 0);
    FButton(FDisplay, button, 1, 0);
    FButton(FDisplay, button, 0, 0);
    FFlush(FDisplay);
    FClicked = true;
    FLastButton = button;
    FLastClick = global;
    FLastClickTime = std::chrono::steady_clock::now();
  }

  // A double click of the left button at the screen position.
  void DoubleClick(const QPoint& global) {
    Click(global);
    FButton(FDisplay, 1, 1, 0);
    FButton(FDisplay, 1, 0, 0);
    FFlush(FDisplay);
    FLastClickTime = std::chrono::steady_clock::now();
  }

  // A key pressed and let go, by its X key symbol (0x20 space, 0xff53 the
  // right arrow, 0xffc6 F9), to the window the server gives the keyboard.
  void KeyClick(unsigned long keysym) {
    const unsigned char code = FKeycode(FDisplay, keysym);
    if (code == 0) return;
    FKey(FDisplay, code, 1, 0);
    FKey(FDisplay, code, 0, 0);
    FFlush(FDisplay);
  }

  // A key held down and let go again, by its X key symbol (0xffe3 the left
  // Ctrl, 0xffe1 the left Shift): a click or key between the two comes
  // with the modifier.
  void KeyDown(unsigned long keysym) { SendKey(keysym, 1); }
  void KeyUp(unsigned long keysym) { SendKey(keysym, 0); }

  // A drag of the left button from one screen position to another, in
  // steps, as a hand moves the mouse (a rubber band).
  void Drag(const QPoint& from, const QPoint& to) {
    FMotion(FDisplay, -1, from.x(), from.y(), 0);
    FButton(FDisplay, 1, 1, 0);
    FFlush(FDisplay);
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i) {
      const QPoint at = from + (to - from) * i / steps;
      FMotion(FDisplay, -1, at.x(), at.y(), 0);
      FFlush(FDisplay);
    }
    FButton(FDisplay, 1, 0, 0);
    FFlush(FDisplay);
    // A click after it is no double click.
    FClicked = false;
  }

  // Returns once the server has handled every click and key sent before:
  // what any connection asks of the server afterwards comes after them.
  void Sync() { FSync(FDisplay, 0); }

private:
  void SendKey(unsigned long keysym, int down) {
    const unsigned char code = FKeycode(FDisplay, keysym);
    if (code == 0) return;
    FKey(FDisplay, code, down, 0);
    FFlush(FDisplay);
  }

  // Xlib's and XTest's calls; the display stays opaque.
  using TOpen = void* (*)(const char*);
  using TClose = int (*)(void*);
  using TFlush = int (*)(void*);
  using TSync = int (*)(void*, int);
  using TMotion = int (*)(void*, int, int, int, unsigned long);
  using TButton = int (*)(void*, unsigned int, int, unsigned long);
  using TKey = int (*)(void*, unsigned int, int, unsigned long);
  using TKeycode = unsigned char (*)(void*, unsigned long);

  bool FClicked = false;
  unsigned int FLastButton = 0;
  QPoint FLastClick;
  std::chrono::steady_clock::time_point FLastClickTime;
  void* FX11 = nullptr;
  void* FXTest = nullptr;
  void* FDisplay = nullptr;
  TOpen FOpen = nullptr;
  TClose FClose = nullptr;
  TFlush FFlush = nullptr;
  TSync FSync = nullptr;
  TMotion FMotion = nullptr;
  TButton FButton = nullptr;
  TKey FKey = nullptr;
  TKeycode FKeycode = nullptr;
};
