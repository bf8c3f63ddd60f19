#pragma once
// The player program, brisvue-player: plays the one show its command line
// names, in the player the show's settings select, and ends when the player
// window closes. A folder the CD/DVD wizard made starts it on its show
// through the folder's "start" script.
//
//   brisvue-player [-l<language>] [-w] SHOW
//
// -l takes the language as the browser does (a language code, or "DIALOG"
// for the choice); -w plays in a window instead of the full screen.
//
// Main thread only.

// The program's exit statuses.
inline constexpr int PlayerProgramPlayed = 0;
// The show is missing, a folder, no regular file (a FIFO, a device), cannot be
// read or cannot be played (after a message).
inline constexpr int PlayerProgramShowFailed = 1;
// No show was named (after the usage message).
inline constexpr int PlayerProgramUsage = 2;

// The program's part between the start of the units and their shut-down: the
// usage message without a show; else the start sequence (the language, no
// logo, no plug-in libraries) and the show.
int RunPlayerProgram();

// Reads the show the command line names and plays it; the start sequence has
// run. Every failure ends with a message box (and the same line on the error
// output) and PlayerProgramShowFailed.
int PlayShowOfCommandLine();

// A termination signal while a show plays: the boxes are cancelled and the
// windows closed, so that the player ends as by Escape and the program shuts
// down.
void ClosePlayerOnTerminationSignal(int signal);
