#pragma once
// The frame both programs run in, the browser (brisvue) and the player
// (brisvue-player): the main thread, the application object, the process's
// arguments, the termination signals, the file size limit's signal (a write
// past the limit fails instead of killing), the crash reporter and the units
// of every library, started in the order the program's start gives and
// finalized in reverse. The program's own part runs in between.

#include <functional>

// Starts everything, runs body (which answers the exit status), shuts
// everything down and answers body's status. onSignal runs in the main
// thread for a termination signal (SIGTERM, SIGHUP, SIGINT); once everything
// is shut down the process ends by that signal.
int RunProgramMain(int argc, char** argv, std::function<void(int signal)> onSignal,
                   const std::function<int()>& body);

// What the program's end waits for once its event loop ran out, while the
// main-thread queue still runs their hand-overs and frees: the folder scans
// that were stopped, and the picture loads of the previews, which are
// stopped first. Each wait is bounded.
void EndProgramWork();
