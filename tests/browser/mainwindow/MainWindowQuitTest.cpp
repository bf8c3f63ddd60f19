// The program's loop ends with its main window, also while another window
// still stands (Qt's own quit at the last window's close does not come
// then); and once the window has gone, a termination signal (a logout,
// Ctrl+C) still ends a loop that runs on (the window's close quits nothing
// any more: a second close of a hidden window sends no close event).
#include "browser/StartFixture.h"

#include "browser/mainwindow/MainUnit.h"
#include "browser/startup/TerminationSignals.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>

using namespace std::chrono_literals;

namespace {

class MainWindowQuitTest : public StartFixture {};

// Runs the program's loop with step started from inside it; false when the
// loop did not end within the limit (which only guards against a hang).
bool LoopEndsAfter(const std::function<void()>& step) {
  bool ranOn = false;
  QTimer hangGuard;
  hangGuard.setSingleShot(true);
  QObject::connect(&hangGuard, &QTimer::timeout, qApp, [&] {
    ranOn = true;
    QCoreApplication::exit(1);
  });
  hangGuard.start(60s);
  QTimer::singleShot(0, qApp, step);
  QApplication::exec();
  return !ranOn;
}

}  // namespace

TEST_F(MainWindowQuitTest, TheLoopEndsWithTheWindowAndByASignalAfterIt) {
  StartWith({"brisvue", Pictures.string()});
  ASSERT_TRUE(InstallTerminationSignals(QuitOnTerminationSignal));
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  QWidget other;
  other.show();

  EXPECT_TRUE(LoopEndsAfter([&] { form.close(); })) << "the loop ran on after the main window closed";
  EXPECT_FALSE(form.isVisible());

  // The program runs on without its window; a logout ends it.
  EXPECT_TRUE(LoopEndsAfter([] { std::raise(SIGTERM); })) << "the loop ran on after the signal";
  EXPECT_EQ(ReceivedTerminationSignal(), SIGTERM);
  RemoveTerminationSignals();
}
