#pragma once
// xdotool for the screen tests: tests/xdotool-again.sh runs it again while
// a run ends with an X error, which a window that goes while its search
// walks the window tree gives.

inline const char* const XdotoolAgain = BRISVUE_SOURCE_DIR "/tests/xdotool-again.sh";
