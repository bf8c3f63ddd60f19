#include "browser/HostServices.h"
#include "framework/ClipboardFormats.h"
#include "framework/FrameworkUnits.h"
#include "platform/MainThread.h"

#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  InitMainThread();
  InitializeFramework();
  InitializeHostServices();
  SetProgramClipboardFormatNames();
  std::puts("Brisvue: the framework started. The main window does not exist yet; nothing more to show.");
  FinalizeClipboardFormats();
  FinalizeHostServices();
  FinalizeFramework();
  return 0;
}
