#pragma once
// SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) end the
// program the way its own quit does. The handler only writes the signal's
// number into a pipe; a reader of that pipe in the main thread's event loop
// hands it to the program there. Nothing but write(2) runs in the handler.

#include <functional>

// Installs the handlers and the pipe's reader in the main thread's event
// loop (a QCoreApplication must exist). onSignal runs in the main thread,
// once for each signal that arrived. Answers false when the pipe or a
// handler could not be set up; the signals then keep their default action.
bool InstallTerminationSignals(std::function<void(int signal)> onSignal);
// Gives the signals their default action back and closes the pipe (never
// from inside onSignal: the pipe's reader is running it).
void RemoveTerminationSignals();
// The first signal that arrived since the handlers were installed; 0 for none.
int ReceivedTerminationSignal();
// Ends the process by the signal with its default action, so that whoever
// waits for the program (a shell, the session) sees it ended by that signal.
[[noreturn]] void DieOfTerminationSignal(int signal);
