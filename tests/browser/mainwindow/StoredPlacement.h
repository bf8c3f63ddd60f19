#pragma once
// A window placement in the layout QWidget::saveGeometry writes (major
// version 3), as the main window stores it: for tests that store one a
// window of theirs could not have made (another screen, a damaged one).

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QRect>

// frame and client: the window as it was; normal: its client area when it is
// normal (for a maximised or full-screen window the one it goes back to).
inline QByteArray StoredPlacement(const QRect& frame, const QRect& client, const QRect& normal, bool maximized,
                                  int screenWidth, bool fullScreen = false) {
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_4_0);
  // Magic, version, frame, normal geometry, screen number, maximized, full
  // screen, the screen's width and the client area.
  out << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << frame << normal << qint32(0) << quint8(maximized ? 1 : 0)
      << quint8(fullScreen ? 1 : 0) << qint32(screenWidth) << client;
  return data;
}

inline QByteArray StoredPlacement(const QRect& frame, const QRect& client, int screenWidth) {
  return StoredPlacement(frame, client, client, false, screenWidth);
}
