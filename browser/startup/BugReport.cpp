/*
 * Installs and removes the crash handler, and registers a callback that adds the report file's
 * path and the program's name and version to the crash report settings.
 */
#include "browser/startup/BugReport.h"

#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"

#include <filesystem>
#include <system_error>

namespace {
// 0 means not registered, which keeps a second InitializeBugReport from registering the callback
// twice.
int handlerKey = 0;

std::string ProgramFileName() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("brisvue") : exe.filename().string();
}
}  // namespace

void ConfigureBugReport(TCrashReportSettings& settings) {
  IPtr<IApplicationInfo> info = FindApplicationInfo();
  if (!info) return;
  // A file name without a slash, an empty one included, is replaced; a path already set stays.
  if (settings.BugReportFile.find('/') == std::string::npos)
    settings.BugReportFile = GetApplicationDataDir(false) + "bugreport_" + StripFileExt(ProgramFileName()) + ".txt";
  settings.Fields.emplace_back("AppVersion", info->GetVersion());
  settings.Fields.emplace_back("AppName", info->GetCompanyName() + " " + info->GetProductName());
}

void InitializeBugReport() {
  InstallCrashHandler();
  if (handlerKey == 0) handlerKey = RegisterCrashReportHandler(&ConfigureBugReport);
}

void FinalizeBugReport() {
  if (handlerKey != 0) UnregisterCrashReportHandler(handlerKey);
  handlerKey = 0;
  UninstallCrashHandler();
}
