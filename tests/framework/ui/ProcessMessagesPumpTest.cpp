// Pumping during long work in the main thread, as the widget units install
// it for the program: what is pending runs, and a call with nothing pending
// returns at once.
#include "platform/ProcessMessages.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>

TEST(ProcessMessagesPumpTest, TheWidgetUnitsPumpWhatIsPending) {
  QObject receiver;
  int posted = 0;
  QMetaObject::invokeMethod(&receiver, [&] { ++posted; }, Qt::QueuedConnection);
  ProcessPendingMessages();
  EXPECT_EQ(posted, 1);
  ProcessPendingMessages();
  EXPECT_EQ(posted, 1);
}
