#pragma once
// Window messages of the frames and forms as Qt events. A message keeps its
// number: its event type is QEvent::User plus the number, so a handler reads
// the same number the message had.

#include <QEvent>

class QObject;

inline QEvent::Type MessageEventType(int message) { return static_cast<QEvent::Type>(QEvent::User + message); }

// Queues the message for the receiver (PostMessage); the event loop delivers it.
void PostMessageEvent(QObject* receiver, int message);
