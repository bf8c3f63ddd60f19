/*
 * Asks the X server about windows over an xcb connection of its own, and runs openbox as the
 * window manager for tests. The view's constructor finds the connection and the root window that
 * the queries rely on, and each query waits for the server's reply and frees it. Starting a
 * session launches the process and then asks the view repeatedly until windows are really managed;
 * stopping it ends the process and waits for it.
 */
#include "WindowManagerSession.h"

#include "browser/StartFixture.h"

#include <QStandardPaths>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace std::chrono_literals;

// The null name means the display from the DISPLAY variable. For :0.1 the screen number is 1, so
// the loop steps once to reach that screen's root.
TWindowServerView::TWindowServerView() {
  int screenNumber = 0;
  FConnection = xcb_connect(nullptr, &screenNumber);
  if (FConnection == nullptr || xcb_connection_has_error(FConnection)) return;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (screens.rem) FRoot = screens.data->root;
}

TWindowServerView::~TWindowServerView() {
  // A failed connection is released here too, since xcb_connect returns an object even on error.
  if (FConnection != nullptr) xcb_disconnect(FConnection);
}

// The root's property must name a window whose own property names itself. A property left behind
// by an ended manager points to a window that is gone and fails this test. Only then is the slower
// probe window tried.
bool TWindowServerView::WindowManagerManages(std::chrono::milliseconds within) {
  const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");
  if (check == XCB_ATOM_NONE) return false;
  const xcb_window_t named = WindowProperty(FRoot, check);
  if (named == XCB_WINDOW_NONE || WindowProperty(named, check) != named) return false;
  return TakesOverAWindow(within);
}

QMargins TWindowServerView::FrameExtents(xcb_window_t window) {
  const xcb_atom_t extents = Atom("_NET_FRAME_EXTENTS");
  if (extents == XCB_ATOM_NONE) return {};
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      FConnection, xcb_get_property(FConnection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
  if (property == nullptr) return {};
  QMargins margins;
  if (xcb_get_property_value_length(property) == 16) {
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
    // The property's order is left, right, top, bottom, while QMargins takes left, top, right,
    // bottom. Values of 1, 2, 20, 5 become QMargins(1, 20, 2, 5).
    margins = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
  }
  std::free(property);
  return margins;
}

// The geometry's own position is relative to the parent, which may be the manager's frame, so only
// the size is used. The position comes from translating the window's origin to the root.
QRect TWindowServerView::ClientArea(xcb_window_t window) {
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, window), nullptr);
  if (geometry == nullptr) return {};
  const QSize size(geometry->width, geometry->height);
  std::free(geometry);
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
      FConnection, xcb_translate_coordinates(FConnection, window, FRoot, 0, 0), nullptr);
  if (at == nullptr) return {};
  const QRect area(QPoint(at->dst_x, at->dst_y), size);
  std::free(at);
  return area;
}

xcb_window_t TWindowServerView::TransientFor(xcb_window_t window) {
  return WindowProperty(window, XCB_ATOM_WM_TRANSIENT_FOR);
}

// The list runs from the bottom window to the top one, so a higher index lies above. A window
// missing from it keeps -1, which makes the answer false.
bool TWindowServerView::StackedAbove(xcb_window_t upper, xcb_window_t lower) {
  const xcb_atom_t stacking = Atom("_NET_CLIENT_LIST_STACKING");
  if (stacking == XCB_ATOM_NONE) return false;
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      FConnection, xcb_get_property(FConnection, 0, FRoot, stacking, XCB_ATOM_WINDOW, 0, 1024), nullptr);
  if (property == nullptr) return false;
  const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(property));
  const int count = xcb_get_property_value_length(property) / int(sizeof(xcb_window_t));
  int upperAt = -1;
  int lowerAt = -1;
  for (int i = 0; i < count; ++i) {
    if (windows[i] == upper) upperAt = i;
    if (windows[i] == lower) lowerAt = i;
  }
  std::free(property);
  return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

xcb_window_t TWindowServerView::WindowProperty(xcb_window_t window, xcb_atom_t name) {
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      FConnection, xcb_get_property(FConnection, 0, window, name, XCB_ATOM_WINDOW, 0, 1), nullptr);
  if (property == nullptr) return XCB_WINDOW_NONE;
  xcb_window_t result = XCB_WINDOW_NONE;
  // One window id takes four bytes; a missing property has length 0 and gives no window.
  if (xcb_get_property_value_length(property) == 4)
    result = *static_cast<const xcb_window_t*>(xcb_get_property_value(property));
  std::free(property);
  return result;
}

// Maps a small window and waits for WM_STATE, which a window manager sets on a window it takes
// over. The property's presence counts, not its value.
bool TWindowServerView::TakesOverAWindow(std::chrono::milliseconds within) {
  const xcb_atom_t state = Atom("WM_STATE");
  if (state == XCB_ATOM_NONE) return false;
  const xcb_window_t probe = xcb_generate_id(FConnection);
  xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, probe, FRoot, 0, 0, 10, 10, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(FConnection, probe);
  xcb_flush(FConnection);
  bool managed = false;
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (!managed && std::chrono::steady_clock::now() < deadline) {
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        FConnection, xcb_get_property(FConnection, 0, probe, state, XCB_ATOM_ANY, 0, 2), nullptr);
    managed = property != nullptr && xcb_get_property_value_length(property) > 0;
    std::free(property);
    if (!managed) std::this_thread::sleep_for(20ms);
  }
  // The probe goes away whether or not it was managed. The flush is needed because no reply is
  // awaited after it.
  xcb_destroy_window(FConnection, probe);
  xcb_flush(FConnection);
  return managed;
}

xcb_atom_t TWindowServerView::Atom(const char* name) {
  // The 1 asks only for an existing atom, so an unknown name gives none instead of being created.
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      FConnection, xcb_intern_atom(FConnection, 1, std::strlen(name), name), nullptr);
  if (atom == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t result = atom->atom;
  std::free(atom);
  return result;
}

bool TOpenboxSession::Available() { return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(); }

// The deadline is part of the condition, so the wait also ends when time runs out; the result is
// therefore taken from manages. After a failure the process object remains for Stop.
bool TOpenboxSession::Start(TWindowServerView& server, const std::string& configuration) {
  FProcess = std::make_unique<QProcess>();
  FProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QStringList arguments = {QStringLiteral("--sm-disable")};
  if (!configuration.empty()) arguments << QStringLiteral("--config-file") << QString::fromStdString(configuration);
  FProcess->start(QStringLiteral("openbox"), arguments);
  if (!FProcess->waitForStarted(10000)) return false;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  bool manages = false;
  start_fixture::WaitFor([&] {
    manages = server.WindowManagerManages(2s);
    return manages || std::chrono::steady_clock::now() > deadline;
  });
  return manages;
}

// Does nothing without a session, so a second call is harmless. The process gets ten seconds to
// end before it is killed; the second wait then collects a killed one.
void TOpenboxSession::Stop() {
  if (!FProcess) return;
  FProcess->terminate();
  if (!FProcess->waitForFinished(10000)) FProcess->kill();
  FProcess->waitForFinished(10000);
  FProcess.reset();
}
