#include "framework/ui/MessageEvents.h"

#include <QCoreApplication>

void PostMessageEvent(QObject* receiver, int message) {
  QCoreApplication::postEvent(receiver, new QEvent(MessageEventType(message)));
}
