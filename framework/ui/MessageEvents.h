#pragma once
// Window messages of the frames and forms as Qt events. A message keeps its
// number: its event type is QEvent::User plus the number, so a handler reads
// the same number the message had.

#include <QEvent>

#include <cstdint>

class QObject;

inline QEvent::Type MessageEventType(int message) { return static_cast<QEvent::Type>(QEvent::User + message); }

// A message with its two parameters.
class TMessageEvent : public QEvent {
public:
  TMessageEvent(int message, std::intptr_t wParam, std::intptr_t lParam)
      : QEvent(MessageEventType(message)), Message(message), WParam(wParam), LParam(lParam) {}
  int Message;
  std::intptr_t WParam;
  std::intptr_t LParam;
};

// Queues the message for the receiver (PostMessage); the event loop delivers it.
void PostMessageEvent(QObject* receiver, int message);
void PostMessageEvent(QObject* receiver, int message, std::intptr_t wParam, std::intptr_t lParam);
// Delivers the message at once (SendMessage); whether the receiver took it.
bool SendMessageEvent(QObject* receiver, int message, std::intptr_t wParam, std::intptr_t lParam);

// The Windows virtual-key code of a Qt key (letters and digits as their
// upper-case characters); 0 for a key without one.
std::uint32_t WindowsKeyCode(int qtKey);
