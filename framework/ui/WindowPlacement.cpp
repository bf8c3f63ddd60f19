#include "framework/ui/WindowPlacement.h"

#include <QDataStream>
#include <QEvent>
#include <QGuiApplication>
#include <QIODevice>
#include <QList>
#include <QScreen>
#include <QApplication>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <utility>

namespace {

constexpr quint32 kPlacementMagic = 0x1D9D0CB;
// X keeps coordinates in 16 bits.
constexpr int kLargestCoordinate = 32767;

QMargins LargerOf(const QMargins& a, const QMargins& b) {
  return QMargins(std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
                  std::max(a.bottom(), b.bottom()));
}

// Keeps a window's frame within the available area at the moments its
// placement was not fitted with the whole frame: once the window manager's
// frame round the normal window becomes known, or grows (a frame not known
// when the placement was applied, a window stored maximised whose normal
// frame was never stored), and each time the window leaves its maximised or
// full-screen state (the normal geometry it goes back to was fitted without
// the frame it gets back). The user's own moves stay the user's.
class TFitWhenFramed : public QObject {
public:
  explicit TFitWhenFramed(QWidget* window) : QObject(window), FWindow(window) {
    setObjectName(QStringLiteral("FitWhenFramed"));
    window->installEventFilter(this);
    FLook.setInterval(50);
    connect(&FLook, &QTimer::timeout, this, [this] {
      if (--FLooks <= 0) FLook.stop();
      Fit();
    });
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != FWindow) return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowStateChange) {
      const auto* change = static_cast<const QWindowStateChangeEvent*>(event);
      constexpr Qt::WindowStates kLarge = Qt::WindowMaximized | Qt::WindowFullScreen;
      // The program's own change of state is told before the window manager
      // has given the normal geometry back: fitted once it has. The window
      // manager tells of its own change once it has made it.
      if (!(FWindow->windowState() & kLarge)) {
        if (change->oldState() & kLarge) {
          FLeft = true;
          // The window manager may give back the frame alone (the normal
          // geometry the same as the large one): no move or resize tells
          // of it, so the frame is looked at for a while.
          FLooks = kLooksAfterLeaving;
          FLook.start();
        }
        if (event->spontaneous()) FLargeGeometry = QRect();
      }
    } else if ((type == QEvent::Move || type == QEvent::Resize) && (FWindow->isMaximized() || FWindow->isFullScreen())) {
      FLargeGeometry = FWindow->geometry();
    }
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::WindowStateChange)
      Fit();
    return false;
  }

private:
  void Fit() {
    if (!FWindow->isVisible() || FWindow->isMaximized() || FWindow->isFullScreen()) return;
    const QRect geometry = FWindow->geometry();
    // The window manager has not given the normal geometry back yet.
    if (FLeft && geometry == FLargeGeometry) return;
    // The frame Qt reports may still be the one of the state just left:
    // the largest seen while normal counts.
    FFrame = LargerOf(FFrame, WindowFrameMargins(FWindow));
    const bool leftLarge = std::exchange(FLeft, false);
    const bool grown = LargerOf(FFrame, FFittedWith) != FFittedWith;
    if (!leftLarge && !grown) return;
    FFittedWith = FFrame;
    const QScreen* screen = ScreenForPlacement(geometry.marginsAdded(FFrame));
    if (screen == nullptr) return;
    const QRect fitted = FitPlacementIntoArea(geometry, FFrame, screen->availableGeometry());
    if (fitted != geometry) FWindow->setGeometry(fitted);
  }

  QWidget* FWindow;
  QMargins FFrame;       // the largest frame seen round the normal window
  QMargins FFittedWith;  // the frame of the last fit
  bool FLeft = false;    // left maximised or full screen, not yet fitted
  QRect FLargeGeometry;  // its geometry when last maximised or full screen
  // Five seconds: a sanitized program on a loaded machine is slow.
  static constexpr int kLooksAfterLeaving = 100;
  QTimer FLook;
  int FLooks = 0;
};

}  // namespace

void FitIntoAreaWhenFramed(QWidget* window) {
  if (window == nullptr || !window->isWindow()) return;
  // Owned by the window: it goes with it. One per window.
  if (window->findChild<QObject*>(QStringLiteral("FitWhenFramed"), Qt::FindDirectChildrenOnly) != nullptr)
    return;
  new TFitWhenFramed(window);
}

QMargins FrameMarginsBetween(const QRect& frame, const QRect& client) {
  return QMargins(std::max(0, client.left() - frame.left()), std::max(0, client.top() - frame.top()),
                  std::max(0, frame.right() - client.right()), std::max(0, frame.bottom() - client.bottom()));
}

QMargins TStoredWindowPlacement::FrameMargins() const { return FrameMarginsBetween(Frame, Client); }

bool ReadStoredWindowPlacement(const QByteArray& stored, TStoredWindowPlacement& placement) {
  QDataStream stream(stored);
  stream.setVersion(QDataStream::Qt_4_0);
  quint32 magic = 0;
  quint16 major = 0;
  quint16 minor = 0;
  qint32 screenNumber = 0;
  quint8 maximized = 0;
  quint8 fullScreen = 0;
  qint32 screenWidth = 0;
  TStoredWindowPlacement read;
  stream >> magic >> major >> minor >> read.Frame >> read.Normal >> screenNumber >> maximized >> fullScreen;
  if (major > 1) stream >> screenWidth;
  if (major > 2) stream >> read.Client;
  if (stream.status() != QDataStream::Ok || magic != kPlacementMagic || major < 1 || major > 3) return false;
  if (major < 3) read.Client = read.Normal;
  read.ScreenNumber = screenNumber;
  read.Maximized = maximized != 0;
  read.FullScreen = fullScreen != 0;
  read.ScreenWidth = screenWidth;
  placement = read;
  return true;
}

QRect FitPlacementIntoArea(const QRect& client, const QMargins& frame, const QRect& available) {
  // No larger than the area, frame included: a window left large on a larger
  // screen would have its right and bottom edges, the status bar and the
  // resize corner off this one.
  const QRect fitted(client.topLeft(),
                     client.size().boundedTo(QSize(available.width() - frame.left() - frame.right(),
                                                   available.height() - frame.top() - frame.bottom())));
  const QRect outer = fitted.marginsAdded(frame);
  // Moved only as far as the frame leaves the area; its top and left edge
  // win over the others.
  int dx = 0;
  int dy = 0;
  if (outer.right() > available.right()) dx = available.right() - outer.right();
  if (outer.left() + dx < available.left()) dx = available.left() - outer.left();
  if (outer.bottom() > available.bottom()) dy = available.bottom() - outer.bottom();
  if (outer.top() + dy < available.top()) dy = available.top() - outer.top();
  return fitted.translated(dx, dy);
}

bool PlacementCouldBeOnAScreen(const QRect& frame) {
  return frame.isValid() && frame.right() >= 0 && frame.bottom() >= 0 && frame.left() <= kLargestCoordinate &&
         frame.top() <= kLargestCoordinate;
}

QScreen* ScreenForPlacement(const QRect& frame, int screenNumber) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* best = nullptr;
  qint64 bestArea = 0;
  for (QScreen* screen : screens) {
    const QRect common = screen->geometry().intersected(frame);
    const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
    if (area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  if (best == nullptr && screenNumber >= 0 && screenNumber < screens.size()) best = screens.at(screenNumber);
  return best != nullptr ? best : QGuiApplication::primaryScreen();
}

QMargins WindowFrameMargins(const QWidget* window) {
  if (window == nullptr || !window->isWindow()) return {};
  // The widget learns its frame only with its next move or resize; the
  // platform window asks the window manager.
  const QMargins widget = FrameMarginsBetween(window->frameGeometry(), window->geometry());
  return window->windowHandle() != nullptr ? LargerOf(widget, window->windowHandle()->frameMargins()) : widget;
}

QMargins AssumedFrameMargins(const QWidget* window) {
  const QMargins known = WindowFrameMargins(window);
  if (!known.isNull()) return known;
  // Qt's own guess for a title bar (restoreGeometry's), so that it is
  // reachable at least.
  const QStyle* style = window != nullptr ? window->style() : QApplication::style();
  return QMargins(0, style != nullptr ? style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) : 0, 0, 0);
}

QMargins CurrentFrameMargins(const QWidget* window) {
  // A maximised window's frame has lost its borders: not the one it has
  // when normal.
  if (window == nullptr || window->isMaximized() || window->isFullScreen()) return {};
  return WindowFrameMargins(window);
}

QRect FittedNormalGeometry(const TStoredWindowPlacement& placement, const QMargins& currentFrame) {
  // A maximised window stored its maximised frame and client area; its
  // normal client area is the one it goes back to.
  const bool normal = !placement.Maximized && !placement.FullScreen;
  const QRect client = normal ? placement.Client : placement.Normal;
  const QScreen* screen = ScreenForPlacement(placement.Frame, placement.ScreenNumber);
  if (screen == nullptr) return {};
  return FitPlacementIntoArea(client, LargerOf(placement.FrameMargins(), currentFrame), screen->availableGeometry());
}

bool RestoreWindowPlacement(QWidget* window, const QByteArray& stored, const QSize& minimum) {
  TStoredWindowPlacement placement;
  if (window == nullptr || !ReadStoredWindowPlacement(stored, placement)) return false;
  const auto bigEnough = [&](const QRect& rect) {
    return rect.isValid() && rect.width() >= std::max(1, minimum.width()) &&
           rect.height() >= std::max(1, minimum.height());
  };
  if (!bigEnough(placement.Normal) || !bigEnough(placement.Client)) return false;
  if (!PlacementCouldBeOnAScreen(placement.Frame) || !PlacementCouldBeOnAScreen(placement.Normal)) return false;
  const QRect placed = FittedNormalGeometry(placement, CurrentFrameMargins(window));
  if (!bigEnough(placed)) return false;
  window->setWindowState(window->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
  window->setGeometry(placed);
  Qt::WindowStates state = window->windowState();
  if (placement.Maximized) state |= Qt::WindowMaximized;
  if (placement.FullScreen) state |= Qt::WindowFullScreen;
  window->setWindowState(state);
  FitIntoAreaWhenFramed(window);
  return true;
}
