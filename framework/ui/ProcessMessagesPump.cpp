/*
 * Makes ProcessPendingMessages run Qt's event processing while the hook is installed.
 */
#include "framework/ui/ProcessMessagesPump.h"

#include "platform/ProcessMessages.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {
void PumpPendingEvents() {
  if (QCoreApplication::instance() == nullptr) return;
  // Excluded user input is not lost; Qt delivers it at the next processing without this flag.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
}  // namespace

void InitializeProcessMessagesPump() { SetProcessMessagesHook(PumpPendingEvents); }

void FinalizeProcessMessagesPump() { SetProcessMessagesHook(nullptr); }
