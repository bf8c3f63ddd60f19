#pragma once
// Mouse clicks through the X server, as the user's mouse gives them (the XTest
// extension, loaded at run time, over a connection of its own to $DISPLAY). A
// click Qt's test library sends reaches the widget even where the server
// would send it nowhere (a window left blocked, a grab not let go); this one
// does not.

#include <QPoint>

#include <dlfcn.h>

#include <cstdlib>

class TXTestMouse {
public:
  TXTestMouse() {
    FX11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    FXTest = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!FX11 || !FXTest) return;
    FOpen = reinterpret_cast<TOpen>(dlsym(FX11, "XOpenDisplay"));
    FClose = reinterpret_cast<TClose>(dlsym(FX11, "XCloseDisplay"));
    FFlush = reinterpret_cast<TFlush>(dlsym(FX11, "XFlush"));
    FMotion = reinterpret_cast<TMotion>(dlsym(FXTest, "XTestFakeMotionEvent"));
    FButton = reinterpret_cast<TButton>(dlsym(FXTest, "XTestFakeButtonEvent"));
    if (FOpen && FClose && FFlush && FMotion && FButton) FDisplay = FOpen(std::getenv("DISPLAY"));
  }
  ~TXTestMouse() {
    if (FDisplay) FClose(FDisplay);
    if (FXTest) dlclose(FXTest);
    if (FX11) dlclose(FX11);
  }
  TXTestMouse(const TXTestMouse&) = delete;
  TXTestMouse& operator=(const TXTestMouse&) = delete;

  // False without the X libraries (libx11-6, libxtst6) or a display.
  bool IsValid() const { return FDisplay != nullptr; }

  // A left click at the screen position.
  void Click(const QPoint& global) {
    FMotion(FDisplay, -1, global.x(), global.y(), 0);
    FButton(FDisplay, 1, 1, 0);
    FButton(FDisplay, 1, 0, 0);
    FFlush(FDisplay);
  }

private:
  // Xlib's and XTest's calls; the display stays opaque.
  using TOpen = void* (*)(const char*);
  using TClose = int (*)(void*);
  using TFlush = int (*)(void*);
  using TMotion = int (*)(void*, int, int, int, unsigned long);
  using TButton = int (*)(void*, unsigned int, int, unsigned long);

  void* FX11 = nullptr;
  void* FXTest = nullptr;
  void* FDisplay = nullptr;
  TOpen FOpen = nullptr;
  TClose FClose = nullptr;
  TFlush FFlush = nullptr;
  TMotion FMotion = nullptr;
  TButton FButton = nullptr;
};
