#pragma once
// Keeping the user interface alive during long work in the main thread. The
// program installs the hook with its widget units
// (framework/ui/ProcessMessagesPump.h); it handles pending events but no user
// input (QEventLoop::ExcludeUserInputEvents), so that no user action re-enters
// the work under way. Without a hook, pumping does nothing.

#include <functional>

// An empty function removes the hook. Answers the hook it replaced, so a
// caller that installs one for a while can put the old one back.
std::function<void()> SetProcessMessagesHook(std::function<void()> hook);

// Runs the hook once, when one is installed. Main thread only.
void ProcessPendingMessages();
