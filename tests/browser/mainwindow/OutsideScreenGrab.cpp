/*
 * Counts screen pixels close to a given colour, read from the X server's root window. The
 * constructor stores its connection, root and depth only once it has found the screen, so a null
 * connection marks every failed start. CountNear relies on that state and blocks until the server
 * replies.
 */
#include "OutsideScreenGrab.h"

#include <xcb/xcb.h>

#include <cstdlib>

struct TOutsideScreenGrab::State {
  xcb_connection_t* Connection = nullptr;
  xcb_window_t Root = 0;
  std::uint8_t Depth = 0;
};

TOutsideScreenGrab::TOutsideScreenGrab() : FState(std::make_unique<State>()) {
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (connection == nullptr || xcb_connection_has_error(connection)) {
    // XCB returns an object even for a failed connection, and it must still be released.
    if (connection) xcb_disconnect(connection);
    return;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Screen number 1 takes one step; rem reaches 0 if the list ends first.
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) {
    xcb_disconnect(connection);
    return;
  }
  FState->Connection = connection;
  FState->Root = screens.data->root;
  FState->Depth = screens.data->root_depth;
}

TOutsideScreenGrab::~TOutsideScreenGrab() {
  if (FState->Connection) xcb_disconnect(FState->Connection);
}

bool TOutsideScreenGrab::Connected() const { return FState->Connection != nullptr; }

int TOutsideScreenGrab::CountNear(const QRect& area, QRgb colour) {
  if (!Connected() || FState->Depth < 24 || area.isEmpty()) return -1;
  xcb_get_image_cookie_t cookie =
      xcb_get_image(FState->Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, FState->Root, static_cast<std::int16_t>(area.x()),
                    static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                    static_cast<std::uint16_t>(area.height()), ~0u);
  xcb_get_image_reply_t* reply = xcb_get_image_reply(FState->Connection, cookie, nullptr);
  // An area reaching beyond the root window makes the server answer with an error, which arrives
  // here as null.
  if (reply == nullptr) return -1;
  // 24-bit depth comes as 32 bits a pixel: blue, green, red, pad.
  const std::uint8_t* bytes = xcb_get_image_data(reply);
  const int length = xcb_get_image_data_length(reply);
  // Inclusive: for 200, values 184 to 216 match.
  const auto near = [](int a, int b) { return std::abs(a - b) <= 16; };
  int count = 0;
  for (int i = 0; i + 3 < length; i += 4)
    if (near(bytes[i], qBlue(colour)) && near(bytes[i + 1], qGreen(colour)) && near(bytes[i + 2], qRed(colour)))
      ++count;
  // The pixel bytes lie inside the reply, so it is freed only after the loop.
  std::free(reply);
  return count;
}
