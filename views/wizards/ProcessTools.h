#pragma once
// Running an outside program the way the CD/DVD wizard runs xorriso: with an
// argument vector, never through a shell, its standard input from /dev/null,
// its output and error output read line by line until it ends. Blocks the
// calling thread until the program has exited.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Starts arguments[0] (looked up in PATH) with the arguments; each non-empty
// line it writes (ended by LF or CR, the last one also without) goes to
// onLine as it comes, cut after 4096 bytes, since the output is outside text.
// Answers the exit code, or -1 when the program could not be started
// (also exit code 127, the sign of a missing program), was ended by a signal
// or could not be waited for.
int RunProgramReadingLines(const std::vector<std::string>& arguments,
                           const std::function<void(std::string_view)>& onLine);
