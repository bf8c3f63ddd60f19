#include "browser/startup/ProgramMain.h"

#include "browser/scan/BrowserThread.h"
#include "browser/services/HostServices.h"
#include "browser/startup/AppStart.h"
#include "browser/startup/BrowserUnits.h"
#include "browser/startup/BugReport.h"
#include "browser/startup/FloatingPointControl.h"
#include "browser/startup/ParameterParser.h"
#include "browser/startup/ReportingApplication.h"
#include "browser/startup/TerminationSignals.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/ClipboardFormats.h"
#include "framework/FrameworkUnits.h"
#include "framework/ui/FrameworkUiUnits.h"
#include "framework/ui/QtTranslations.h"
#include "pictures/PicturesUnits.h"
#include "pictures/ui/PicturesUiUnits.h"
#include "platform/FileSizeLimitSignal.h"
#include "platform/MainThread.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/ui/SlideshowUiUnits.h"
#include "views/ViewsUnits.h"
#include "views/preview/PreviewLoader.h"

#include <QMetaObject>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

void EndProgramWork() {
  StopPreviewLoads();
  WaitForAbandonedBrowserThreads(std::chrono::milliseconds(10000));
  WaitForPreviewLoads(std::chrono::milliseconds(10000));
}

int RunProgramMain(int argc, char** argv, std::function<void(int signal)> onSignal,
                   const std::function<int()>& body) {
  // Before anything may write: a write past a file size limit fails rather
  // than killing the program.
  CatchFileSizeLimitSignal();
  InitMainThread();
  // Qt takes its own options (-platform and the like) out of argv first; the
  // rest are the program's items, as they came.
  // Exceptions leaving an event handler reach the crash reporter.
  TReportingApplication app(argc, argv);
  SetProcessArguments(std::vector<std::string>(argv, argv + argc));
  // Work handed to the main thread runs from the event loop, one posted call per burst.
  SetMainThreadWakeup([] { QMetaObject::invokeMethod(qApp, [] { Drain(); }, Qt::QueuedConnection); });
  // A logout, a closed terminal or Ctrl+C quits as the user's own quit does.
  InstallTerminationSignals(std::move(onSignal));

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
  SetProgramClipboardFormatNames();

  const int exitCode = body();

  EndProgramWork();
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
