#pragma once
// The program's answer to ProcessPendingMessages (platform/ProcessMessages.h):
// long work in the main thread (the busy window's caption, progress that
// pumps, the synchronous GIF painter) lets Qt deliver what is pending,
// paints and timers included, but no user input, so no user action re-enters
// the work under way. Installed with the framework's widget units, so the
// program and every module that runs them pump alike.

void InitializeProcessMessagesPump();
void FinalizeProcessMessagesPump();
