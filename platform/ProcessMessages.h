#pragma once
// Keeping the user interface alive during long work in the main thread. The
// program's event loop installs the hook; it should handle pending events but
// no user input (QEventLoop::ExcludeUserInputEvents), so that no user action
// re-enters the work under way. Without a hook, pumping does nothing.

#include <functional>

// An empty function removes the hook.
void SetProcessMessagesHook(std::function<void()> hook);

// Runs the hook once, when one is installed. Main thread only.
void ProcessPendingMessages();
