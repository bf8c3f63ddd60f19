#pragma once
// The player program's show run in the test's own process: the program's
// host services, its boxes answered with OK and noted, the test clock, and
// the main-thread queue woken as in the program. The command line is the
// test's (SetProcessArguments); it is cleared afterwards.

#include "ScopedMainThreadWakeup.h"
#include "framework/TempFolder.h"

#include "browser/services/HostServices.h"
#include "browser/startup/ParameterParser.h"
#include "framework/ui/MessageBoxes.h"
#include "platform/Clock.h"
#include "playback/player/PlayerWindow.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A test's show that is stuck: its open box or dialog is declined first, then
// the player's window closed.
inline void EndStuckPlayerProgram() {
  if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
    dialog->reject();
  else if (TPlayerWindowForm* window = TPlayerWindowForm::Active())
    window->close();
}

class PlayerProgramInProcessTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeHostServices();
    SetMessageBoxHandler([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
      Messages.push_back(text);
      return mrOk;
    });
    SetTestClock(1000);
  }
  void TearDown() override {
    ClearTestClock();
    SetMessageBoxHandler({});
    SetProcessArguments({});
    FreeParameterParser();
    FinalizeHostServices();
  }

  TTempFolder Folder;
  // The boxes' texts, in order.
  std::vector<std::string> Messages;
  // The player's loop takes what its workers read, as in the program.
  TScopedMainThreadWakeup Wakeup;
};
