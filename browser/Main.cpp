#include "browser/AppStart.h"
#include "browser/BrowserUnits.h"
#include "browser/BrowserThread.h"
#include "browser/BugReport.h"
#include "browser/FloatingPointControl.h"
#include "browser/HostServices.h"
#include "browser/MainUnit.h"
#include "browser/ParameterParser.h"
#include "browser/ReportingApplication.h"
#include "browser/TerminationSignals.h"
#include "framework/ClipboardFormats.h"
#include "framework/FrameworkUnits.h"
#include "framework/GlobalPaths.h"
#include "framework/ui/FrameworkUiUnits.h"
#include "framework/ui/QtTranslations.h"
#include "pictures/PicturesUnits.h"
#include "pictures/ui/PicturesUiUnits.h"
#include "platform/MainThread.h"
#include "slideshow/FileKinds.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/ui/SlideshowUiUnits.h"
#include "views/ViewsUnits.h"

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
  InitMainThread();
  // Qt takes its own options (-platform and the like) out of argv first; the
  // rest are the program's items, as they came.
  // Exceptions leaving an event handler reach the crash reporter.
  TReportingApplication app(argc, argv);
  SetProcessArguments(std::vector<std::string>(argv, argv + argc));
  // Work handed to the main thread runs from the event loop, one posted call per burst.
  SetMainThreadWakeup([] { QMetaObject::invokeMethod(qApp, [] { Drain(); }, Qt::QueuedConnection); });
  // A logout, a closed terminal or Ctrl+C quits as the user's own quit does.
  InstallTerminationSignals(QuitOnTerminationSignal);

  InitializeFramework();
  InitializeFloatingPointControl();
  // Needs the application information the framework registers.
  InitializeBugReport();
  InitializePictures();
  InitializeSlideshow();
  InitializeFrameworkUi();
  InitializePicturesUi();
  // Qt's own dialog texts in the program's language (German until a switch).
  InitializeQtTranslations();
  InitializeSlideshowUi();
  InitializeViews();
  InitializeBrowser();
  InitializeHostServices();
  InstallProgramStartHooks();
  InstallMainWindowHook();
  // Started without parameters: the logo, before everything else shows.
  if (!ParameterParser().HasItems() && ShowLogoWindowHook) ShowLogoWindowHook(2000);
  SetProgramClipboardFormatNames();

  StartApplication(true);
  // The object classes are all registered now (plug-ins included).
  BuildExtensionClassTable();

  int exitCode = 0;
  if (CreateMainWindowHook && CreateMainWindowHook()) {
    exitCode = app.exec();
  } else {
    WaitForLogoWindow();
    std::fputs("Brisvue: the main window could not be made.\n", stderr);
    exitCode = 1;
  }

  // Stopped folder scans end while the main-thread queue still runs their
  // hand-overs and frees.
  WaitForAbandonedBrowserThreads(std::chrono::milliseconds(10000));
  EndLoop();
  SetMainThreadWakeup({});
  FinalizeClipboardFormats();
  FinalizeHostServices();
  FinalizeBrowser();
  FinalizeViews();
  FinalizeSlideshowUi();
  FinalizeQtTranslations();
  FinalizePicturesUi();
  FinalizeFrameworkUi();
  FinalizeSlideshow();
  FinalizePictures();
  FinalizeFramework();
  FreeParameterParser();
  // Last, so that a crash while shutting down is still reported.
  FinalizeBugReport();
  FinalizeFloatingPointControl();
  const int signal = ReceivedTerminationSignal();
  RemoveTerminationSignals();
  // Whoever sent the signal learns that it ended the program.
  if (signal != 0) DieOfTerminationSignal(signal);
  return exitCode;
}
