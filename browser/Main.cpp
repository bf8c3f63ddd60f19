#include "browser/mainwindow/MainUnit.h"
#include "browser/startup/AppStart.h"
#include "browser/startup/ParameterParser.h"
#include "browser/startup/ProgramMain.h"
#include "framework/ApplicationInfoInt.h"
#include "slideshow/FileKinds.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

// Runs the event loop while a logo window is open.
void WaitForLogoWindow() {
  if (!IsLogoWindowOpenHook || !IsLogoWindowOpenHook()) return;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
    if (!IsLogoWindowOpenHook()) loop.quit();
  });
  poll.start(50);
  loop.exec();
}

int RunBrowser() {
  InstallMainWindowHook();
  // Started without parameters: the logo, before everything else shows.
  if (!ParameterParser().HasItems() && ShowLogoWindowHook) ShowLogoWindowHook(2000);

  StartApplication(true);
  // The object classes are all registered now (plug-ins included).
  BuildExtensionClassTable();

  if (CreateMainWindowHook && CreateMainWindowHook()) return QApplication::exec();
  WaitForLogoWindow();
  std::fputs("Brisvue: the main window could not be made.\n", stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) { return RunProgramMain(argc, argv, QuitOnTerminationSignal, RunBrowser); }
