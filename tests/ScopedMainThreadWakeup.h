#pragma once
// As in the program (ProgramMain), the Qt event loop drains the main-thread
// queue when a worker queues a call, for the lifetime of this object: for a
// test that runs the program's own loops (a dialog's, the player's window)
// and waits for what workers hand back through the queue.

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

class TScopedMainThreadWakeup {
public:
  TScopedMainThreadWakeup() {
    SetMainThreadWakeup([] { QMetaObject::invokeMethod(qApp, [] { Drain(); }, Qt::QueuedConnection); });
  }
  ~TScopedMainThreadWakeup() { SetMainThreadWakeup({}); }
  TScopedMainThreadWakeup(const TScopedMainThreadWakeup&) = delete;
  TScopedMainThreadWakeup& operator=(const TScopedMainThreadWakeup&) = delete;
};
