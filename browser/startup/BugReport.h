#pragma once
// The crash reporter's settings for this program: where its reports go and
// the two header fields that name the program.

#include "platform/CrashHandler.h"

// With the application information: a report file without a folder becomes
// the application-data folder + "bugreport_" + the program file's name with
// the extension ".txt" (bugreport_brisvue.txt); the fields "AppVersion" (the
// version) and "AppName" (maker, a blank, product) are set. Without the
// application information nothing changes.
void ConfigureBugReport(TCrashReportSettings& settings);

// Installs the crash handler and registers ConfigureBugReport with it; the
// application information must be registered already. The finalization
// takes the handler out again.
void InitializeBugReport();
void FinalizeBugReport();
