/*
 * Carries numbered window messages over Qt's event system, either queued or delivered at once, and
 * translates Qt keys to Windows key codes. The posting functions give the event away to Qt, while
 * SendMessageEvent keeps its own.
 */
#include "framework/ui/MessageEvents.h"

#include <QCoreApplication>

// Sends a plain QEvent, not a TMessageEvent, so a handler of such a message must not cast it to
// read parameters.
void PostMessageEvent(QObject* receiver, int message) {
  QCoreApplication::postEvent(receiver, new QEvent(MessageEventType(message)));
}

void PostMessageEvent(QObject* receiver, int message, std::intptr_t wParam, std::intptr_t lParam) {
  QCoreApplication::postEvent(receiver, new TMessageEvent(message, wParam, lParam));
}

bool SendMessageEvent(QObject* receiver, int message, std::intptr_t wParam, std::intptr_t lParam) {
  // May live on the stack, because sendEvent returns after delivery and does not delete the event;
  // postEvent needs a heap event, which Qt deletes.
  TMessageEvent event(message, wParam, lParam);
  return QCoreApplication::sendEvent(receiver, &event);
}

std::uint32_t WindowsKeyCode(int qtKey) {
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return std::uint32_t('A' + (qtKey - Qt::Key_A));
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return std::uint32_t('0' + (qtKey - Qt::Key_0));
  // The F keys are consecutive in both numberings: F5 gives 112 + 4 = 116.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + std::uint32_t(qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    case Qt::Key_Slash: return 111;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    default: return 0;
  }
}
